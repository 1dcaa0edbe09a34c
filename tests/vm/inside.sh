#!/bin/bash
# Runs inside the test machine, on the host's root (read-only) with fresh
# /tmp and /run: hostapd with the default world's access points on the
# first simulated radio (in its own network namespace, address
# 192.168.77.1), tessaly-wifid on the second, then the checks. Each check
# prints "VMCHECK <name> PASS|FAIL"; details go to the console as well.
# needs: wpa_cli
BUILD=$1
SRC=$(cd "$(dirname "$0")/../.." && pwd)
CTL="$BUILD/src/cli/tessalyctl"
WIFID="$BUILD/drivers/wifi/tessaly-wifid"
export TESSALY_ROOT=/tmp/troot
mkdir -p "$TESSALY_ROOT"
T0=$(date +%s)

check() {
  local name=$1; shift
  local start=$SECONDS
  if "$@"; then echo "VMCHECK $name PASS ($((SECONDS - start)) s)"; else echo "VMCHECK $name FAIL ($((SECONDS - start)) s)"; fi
}
# Waits up to $2 seconds for `tessalyctl status` to print status: $1.
wait_status() {
  local want=$1 limit=$2 i
  for ((i = 0; i < limit * 2; i++)); do
    "$CTL" status 2>/dev/null | grep -q "^status: $want" && return 0
    sleep 0.5
  done
  echo "status after ${limit}s:"; "$CTL" status 2>&1
  return 1
}

# --- the access points -------------------------------------------------------
source "$SRC/tests/vm/vm_setup.sh"
vm_prepare_access_points
check hostapd-starts start_hostapd
ip netns exec ap ip addr add 192.168.77.1/24 dev wlan0

# --- the bridge ------------------------------------------------------------
# The supplicant's messages go to a file: the idle check reads its commands there.
"$WIFID" --interface wlan1 --supplicant-log /tmp/wpa.log >/tmp/wifid.out 2>/tmp/wifid.err &
WIFID_PID=$!
for _ in $(seq 1 50); do grep -q '^device ' /tmp/wifid.out && break; sleep 0.1; done
check wifid-serves grep -q '^device ' /tmp/wifid.out
t=$SECONDS; "$CTL" status >/dev/null 2>&1; echo "one tessalyctl status: $((SECONDS - t)) s"

# --- scan: classes from the real elements -----------------------------------
scan_ok() {
  local out
  # A hidden network is heard only by its beacons, and any access point's
  # answer may be missed by a short active scan on the emulated radio: a few
  # tries, until every network checked below was heard.
  for _ in 1 2 3 4 5 6; do
    local t=$SECONDS heard=1 name
    out=$("$CTL" scan 2>&1)
    echo "scan attempt took $((SECONDS - t)) s"
    for name in Lobby Wep64 HomeWPA OfficeWPA2 CorpNet; do echo "$out" | grep -qP "^$name\t" || heard=0; done
    [ $heard = 1 ] && echo "$out" | grep -q 'Ctl' && echo "$out" | grep -q '00-00-05' && break
    sleep 1
  done
  echo "$out" | cat -A | sed 's/^/scan| /'
  local bad=0
  echo "$out" | grep -P '^Lobby\t' | grep -qvi 'wep\|wpa' || { echo "Lobby not open"; bad=1; }
  echo "$out" | grep -P '^Wep64\t' | grep -qi 'wep' || { echo "Wep64 not WEP"; bad=1; }
  echo "$out" | grep -P '^HomeWPA\t' | grep -qi 'tkip' || { echo "HomeWPA not TKIP"; bad=1; }
  echo "$out" | grep -P '^HomeWPA\t' | grep -qi 'wpa-psk\|wpa psk\|WPA-PSK' || { echo "HomeWPA not WPA-PSK"; bad=1; }
  echo "$out" | grep -P '^OfficeWPA2\t' | grep -qi 'aes' || { echo "OfficeWPA2 not AES"; bad=1; }
  echo "$out" | grep -P '^OfficeWPA2\t' | grep -qi 'wpa2-psk\|wpa2 psk' || { echo "OfficeWPA2 not WPA2-PSK"; bad=1; }
  echo "$out" | grep -P '^CorpNet\t' | grep -qi 'wpa2' || { echo "CorpNet not WPA2"; bad=1; }
  echo "$out" | grep -P '^CorpNet\t' | grep -qvi 'psk' || { echo "CorpNet shows PSK"; bad=1; }
  echo "$out" | grep -qiP '^\t02[:-]00[:-]00[:-]00[:-]00[:-]05' || { echo "hidden Attic not listed with an empty SSID"; bad=1; }
  echo "$out" | grep -qiF 'Ctl\x01\x1bNet' || { echo "control bytes not shown escaped"; bad=1; }
  return $bad
}
SCAN_START=$(date +%s%N)
check scan-security-classes scan_ok
echo "scan to list: $(( ($(date +%s%N) - SCAN_START) / 1000000 )) ms"

# --- Lobby: joined and data flows ---------------------------------------------
lobby() {
  "$CTL" profile add lobby --ssid Lobby && "$CTL" profile activate lobby && wait_status Connected 15 || return 1
  ip addr add 192.168.77.2/24 dev wlan1 2>/dev/null
  busybox ping -c 2 -W 3 192.168.77.1
}
check lobby-join-ping lobby

# --- status shows the real link --------------------------------------------------
status_real() {
  local out; out=$("$CTL" status); echo "$out" | sed 's/^/status| /'
  echo "$out" | grep -qiE '^bssid: 02[:-]00[:-]00[:-]00[:-]00[:-]00' && echo "$out" | grep -q '^channel: 6' &&
    echo "$out" | grep -qE '^signal: [0-9]+'
}
check status-real-bssid-channel-signal status_real

# --- idle: connected, nobody asking, the bridge sends its supplicant nothing ----------
# CPU time (user + system, ms) of process $1 so far.
cpu_ms() { awk -v tick="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / tick) }' "/proc/$1/stat"; }
idle_quiet() {
  wait_status Connected 15 || return 1
  local ctl=(wpa_cli -p "$TESSALY_ROOT/run/wpa-wlan1" -i wlan1) wpa commands
  # Every command is logged at the most detailed level only.
  "${ctl[@]}" log_level EXCESSIVE >/dev/null || return 1
  sleep 1  # whatever the last status query began has ended
  wpa=$(pidof wpa_supplicant)
  local from; from=$(stat -c %s /tmp/wpa.log)
  local bridge0 wpa0; bridge0=$(cpu_ms $WIFID_PID); wpa0=$(cpu_ms "$wpa")
  sleep 10
  local bridge1 wpa1; bridge1=$(cpu_ms $WIFID_PID); wpa1=$(cpu_ms "$wpa")
  commands=$(tail -c +$((from + 1)) /tmp/wpa.log | grep -E "Control interface command|RX ctrl_iface" | sed 's/^/idle| /')
  # A command of the test's own must show in the log, or the count above proves nothing.
  "${ctl[@]}" status >/dev/null
  local seen; seen=$(tail -c +$((from + 1)) /tmp/wpa.log | grep -c "Control interface command 'STATUS'")
  "${ctl[@]}" log_level INFO >/dev/null
  [ "$seen" -ge 1 ] || { echo "the supplicant's log shows no commands: nothing counted"; return 1; }
  echo "idle 10 s, connected: CPU bridge $((bridge1 - bridge0)) ms, its supplicant $((wpa1 - wpa0)) ms (informational)"
  [ -z "$commands" ] || { echo "commands from the bridge while idle:"; echo "$commands"; return 1; }
}
check bridge-idle-sends-no-command idle_quiet

# --- the windowed utility, offscreen, on the real link: a picture of Link Status ---
tessaly_offscreen() {
  local ui="$BUILD/src/shell/ui/Tessaly"
  [ -x "$ui" ] || { echo "Tessaly not built"; return 1; }
  QT_QPA_PLATFORM=offscreen TESSALY_SCREENSHOT=/tmp/link-status.png TESSALY_SCREENSHOT_PAGE=0 \
    timeout 90 "$ui" </dev/null || return 1
  [ -s /tmp/link-status.png ] && echo "link status page: $(stat -c %s /tmp/link-status.png) bytes of PNG"
}
check tessaly-offscreen-link-status-page tessaly_offscreen

# --- WPA2-PSK right and wrong ------------------------------------------------------
office_right() {
  "$CTL" profile add office --ssid OfficeWPA2 --auth wpa2-psk --encryption aes --psk tessaly-office &&
    "$CTL" profile activate office && wait_status Connected 15
}
check officewpa2-connects office_right
office_wrong() {
  "$CTL" profile add officebad --ssid OfficeWPA2 --auth wpa2-psk --encryption aes --psk not-the-passphrase || return 1
  local start=$SECONDS
  "$CTL" profile activate officebad && { echo "a wrong passphrase was accepted"; return 1; }
  local took=$((SECONDS - start))
  echo "rejected after ${took}s"
  [ $took -le 15 ] || return 1
  sleep 3
  "$CTL" status | grep -q '^status: Disconnected'
}
check officewpa2-wrong-passphrase-rejected office_wrong

# --- the radio switch ------------------------------------------------------------
radio() {
  "$CTL" profile activate lobby && wait_status Connected 15 || return 1
  "$CTL" oid set 0x0D710108 00000000 && wait_status 'RF OFF' 5 || return 1
  rfkill list | grep -A2 -i phy | sed 's/^/rfkill| /'
  grep -q 1 /sys/class/net/wlan1/phy80211/rfkill*/soft || return 1
  "$CTL" oid set 0x0D710108 01000000 && ! grep -q 1 /sys/class/net/wlan1/phy80211/rfkill*/soft &&
    wait_status Connected 15  # the radio back on, the network is joined again
}
check radio-switch radio

# --- 802.1X: PEAP with MS-CHAP v2 ---------------------------------------------------
corp() {
  "$CTL" profile add corp --ssid CorpNet --auth wpa2 --encryption aes --eap peap --identity alice \
    --tunnel-identity alice --tunnel-password wonderland && "$CTL" profile activate corp && wait_status Connected 20
}
check corpnet-peap-connects corp
corp_wrong() {
  "$CTL" profile add corpbad --ssid CorpNet --auth wpa2 --encryption aes --eap peap --identity alice \
    --tunnel-identity alice --tunnel-password not-wonderland || return 1
  local out; out=$("$CTL" profile activate corpbad 2>&1); echo "$out"
  echo "$out" | grep -q 'rejected'
}
check corpnet-wrong-password-rejected corp_wrong

# --- 802.1X: the server checked against a trusted root -------------------------------
# The test's CA (which signed hostapd's certificate) and another CA in the trusted roots.
mkdir -p "$TESSALY_ROOT/certs/root"
cp $CERTS/ca.pem "$TESSALY_ROOT/certs/root/test-ca.pem"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Other CA" \
  -keyout $CERTS/other.key -out "$TESSALY_ROOT/certs/root/other-ca.pem" 2>/dev/null
print_of() { openssl x509 -in "$TESSALY_ROOT/certs/root/$1-ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g'; }
# Adds profile $1 for CorpNet checking the server against root $2 and name $3.
corp_checked() {
  "$CTL" profile add "$1" --ssid CorpNet --auth wpa2 --encryption aes --eap peap --identity alice \
    --tunnel-identity alice --tunnel-password wonderland --server-cert "$(print_of "$2")" --server-name "$3" \
    --name-rule exact
}
corp_rejected() {
  local out; out=$("$CTL" profile activate "$1" 2>&1); echo "$out"
  echo "$out" | grep -q 'rejected' && ! "$CTL" status 2>/dev/null | grep -q '^status: Connected'
}
corp_right_ca() {
  corp_checked corp-ca test corpnet.test && "$CTL" profile activate corp-ca && wait_status Connected 20
}
check corpnet-right-ca-connects corp_right_ca
corp_wrong_ca() { corp_checked corp-other other corpnet.test && corp_rejected corp-other; }
check corpnet-wrong-ca-rejected corp_wrong_ca

# --- 802.1X: EAP-TLS with a client certificate from the personal store -------------
# dave's certificate from the test CA, which hostapd trusts, as a PEM file with
# its key; one for dave from the other CA as a PKCS#12 file without a password.
mkdir -p "$TESSALY_ROOT/certs/my"
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=dave" -keyout $CERTS/dave.key \
  -out $CERTS/dave.csr 2>/dev/null
openssl x509 -req -in $CERTS/dave.csr -CA $CERTS/ca.pem -CAkey $CERTS/ca.key -CAserial $CERTS/ca.srl -CAcreateserial \
  -days 2 -out $CERTS/dave.pem 2>/dev/null
cat $CERTS/dave.pem $CERTS/dave.key >"$TESSALY_ROOT/certs/my/dave.pem"
openssl x509 -req -in $CERTS/dave.csr -CA "$TESSALY_ROOT/certs/root/other-ca.pem" -CAkey $CERTS/other.key \
  -CAserial $CERTS/other.srl -CAcreateserial -days 2 -out $CERTS/dave-other.pem 2>/dev/null
openssl pkcs12 -export -passout pass: -in $CERTS/dave-other.pem -inkey $CERTS/dave.key \
  -out "$TESSALY_ROOT/certs/my/dave-other.p12"
# Adds profile $1 for CorpTLS as dave with the client certificate in file $2.
tls_profile() {
  "$CTL" profile add "$1" --ssid CorpTLS --auth wpa2 --encryption aes --eap tls --identity dave \
    --client-cert "$(openssl x509 -in "$2" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')"
}
tls_right() { tls_profile tls-right $CERTS/dave.pem && "$CTL" profile activate tls-right && wait_status Connected 20; }
check corptls-right-certificate-connects tls_right
tls_other_ca() {
  tls_profile tls-other $CERTS/dave-other.pem || return 1
  local out; out=$("$CTL" profile activate tls-other 2>&1); echo "$out"
  echo "$out" | grep -q 'certificate rejected' && ! "$CTL" status 2>/dev/null | grep -q '^status: Connected'
}
check corptls-other-ca-certificate-rejected tls_other_ca
# A method whose password the card's supplicant would need in the clear is
# refused as such at once, not left to end as a rejected password.
corp_md5() {
  "$CTL" profile add corpmd5 --ssid CorpNet --auth wpa2 --encryption aes --eap md5 --identity alice \
    --password wonderland || return 1
  local out; out=$("$CTL" profile activate corpmd5 2>&1); echo "$out"
  echo "$out" | grep -q 'method not usable on this card' && ! echo "$out" | grep -q 'password rejected'
}
check corpnet-md5-refused-as-not-carried corp_md5

# --- faults ---------------------------------------------------------------------------
# The bridge sees its supplicant end and starts another at once (a new
# process, no fixed pause), which is handed the network again.
supplicant_killed() {
  "$CTL" profile activate lobby && wait_status Connected 15 || return 1
  local pid; pid=$(pidof wpa_supplicant)
  [ -n "$pid" ] || return 1
  local start killedAt; start=$(date +%s%N); killedAt=$(cut -d' ' -f1 /proc/uptime)
  kill -9 $pid
  local again="" i
  for ((i = 0; i < 40; i++)); do
    again=$(pidof wpa_supplicant)
    [ -n "$again" ] && [ "$again" != "$pid" ] && break
    sleep 0.1
  done
  [ -n "$again" ] && [ "$again" != "$pid" ] || { echo "no new supplicant within 4 s"; return 1; }
  echo "killed supplicant replaced after $(( ($(date +%s%N) - start) / 1000000 )) ms (started by the bridge" \
    "$(awk -v k="$killedAt" -v tick="$(getconf CLK_TCK)" '{ printf "%d", ($22 / tick - k) * 1000 }' "/proc/$again/stat")" \
    "ms after the kill)"
  pidof "$WIFID" >/dev/null || kill -0 $WIFID_PID || return 1
  wait_status Connected 20 || return 1
  echo "supplicant killed to Connected: $(( ($(date +%s%N) - start) / 1000000 )) ms"
  # The new supplicant's own account, in seconds after the kill.
  awk -v t0="$((start / 1000))" '$1 + 0 >= t0 / 1000000 && /Successfully initialized|CTRL-EVENT-(CONNECTED|SCAN-RESULTS)/ {
    line = $0; sub(/^[^ ]* /, "", line); printf "after kill %.2f s: %s\n", $1 - t0 / 1000000, line }' /tmp/wpa.log |
    head -n 5
}
check supplicant-killed-link-returns supplicant_killed
# One raw exchange on the device socket (connection status), as the user
# given: prints the answer's byte count; 0 when the bridge dropped us.
exchange_as() {
  setpriv --reuid=$1 --regid=$1 --clear-groups python3 -c '
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
data = b""
try:
    s.sendall(struct.pack("<II", 0x00010114, 4) + bytes(4))
    while True:
        chunk = s.recv(64)
        if not chunk: break
        data += chunk
except ConnectionError:
    pass  # dropped by the bridge
print(len(data))' "$TESSALY_ROOT/run/wifid-wlan1.sock"
}
outsider() {
  chmod 755 "$TESSALY_ROOT" "$TESSALY_ROOT/run"
  [ "$(stat -c %a "$TESSALY_ROOT/run/wifid-wlan1.sock")" = 660 ] || { echo "socket mode not 0660"; return 1; }
  chmod 666 "$TESSALY_ROOT/run/wifid-wlan1.sock"  # only the peer check stands in the way now
  local root nobody
  root=$(exchange_as 0); nobody=$(exchange_as 65534)
  echo "answer bytes: root $root, nobody $nobody"
  [ "$root" = 16 ] && [ "$nobody" = 0 ] && grep -q 'refused a client running as uid 65534' /tmp/wifid.err
}
check outsider-refused outsider

# --- the access point goes away and comes back -------------------------------------
ap_restart() {
  "$CTL" profile activate lobby && wait_status Connected 15 || return 1
  kill "$(cat /run/hostapd.pid)"
  wait_status Disconnected 10 || return 1
  start_hostapd && wait_status Connected 30  # rejoined without anyone asking
}
check ap-stop-restart-link-follows ap_restart

# --- WEP, where the kernel and hostapd offer it -------------------------------------
wep() {
  "$CTL" profile add wep --ssid Wep64 --encryption wep --wep-key 1:hex:0123456789 && "$CTL" profile activate wep &&
    wait_status Connected 15
}
check wep64-connects wep

kill $WIFID_PID; wait $WIFID_PID
check wifid-stops-its-supplicant bash -c '! pidof wpa_supplicant'
echo "--- wifid stderr"; cat /tmp/wifid.err
echo "--- hostapd log"; tail -n 30 /tmp/hostapd.log
echo "inside: $(( $(date +%s) - T0 )) s"
