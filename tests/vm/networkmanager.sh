#!/bin/bash
# The installed layout and the hand-over with a real NetworkManager, inside
# the test machine (run_vm_test.sh BUILD networkmanager.sh): hostapd and
# dnsmasq on the access points' radio; D-Bus, udev and NetworkManager
# (keyfile plugin) managing wlan1; tessaly-wifid with its machine state in
# /var/lib/tessaly; a user in netdev and one outside it, who also runs the
# utility offscreen. The card goes over and back twice: with tessalyctl, and
# through the tray (its commands posted to the utility's window). Each check
# prints "VMCHECK <name> PASS|FAIL".
# needs: NetworkManager nmcli dnsmasq dbus-daemon dhcpcd setpriv
BUILD=$1
CTL="$BUILD/src/cli/tessalyctl"
WIFID="$BUILD/drivers/wifi/tessaly-wifid"
UI="$BUILD/src/shell/ui/Tessaly"
POST="$BUILD/tests/post_window_command"
for program in "$CTL" "$WIFID" "$UI" "$POST"; do [ -x "$program" ] || echo "not built: $program (its checks fail)"; done
export SYSTEMD_IGNORE_CHROOT=1 PAGER=cat TERM=dumb
T0=$SECONDS

check() {
  local name=$1; shift
  local start=$SECONDS
  if "$@"; then echo "VMCHECK $name PASS ($((SECONDS - start)) s)"; else echo "VMCHECK $name FAIL ($((SECONDS - start)) s)"; fi
}
# Waits up to $1 seconds (by the clock: a try may itself take a while) for "$@" to succeed.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  while true; do
    "$@" && return 0
    ((SECONDS >= deadline)) && return 1
    sleep 0.5
  done
}
nm_state() { nmcli -t -f DEVICE,STATE device 2>/dev/null | grep -q "^wlan1:$1"; }
# The bridge's own helpers ([w]: pgrep must not find a shell quoting the pattern).
own_supplicant() { pgrep -f '[w]pa_supplicant -i wlan1' >/dev/null; }
no_own_helpers() { ! own_supplicant && ! pgrep -x dhcpcd >/dev/null; }
ctl_status_is() { "$CTL" status 2>/dev/null | grep -q "^status: $1"; }
# NetworkManager leaves its address on wlan1 when it lets go: the bridge's
# own DHCP client must run, dnsmasq must have acknowledged a request since the
# hand-over ($acks_before: its count then), and wlan1 must hold that address.
dhcp_acks() { grep -c DHCPACK /tmp/dnsmasq.log; }
acked_address() { sed -n 's/.*DHCPACK([^)]*) \(192\.168\.77\.[0-9]*\).*/\1/p' /tmp/dnsmasq.log | tail -n 1; }
own_dhcp_address() {
  pgrep -x dhcpcd >/dev/null && (($(dhcp_acks) > acks_before)) &&
    ip -4 addr show wlan1 | grep -q "inet $(acked_address)/"
}
# After a take-over wlan1 holds the bridge's DHCP address only: NetworkManager's
# old one (its lease, $nm_address) is gone.
wlan1_addresses() { ip -4 -o addr show wlan1 | awk '{print $4}' | sed 's|/.*||'; }
only_own_address() {
  local addresses
  addresses=$(wlan1_addresses)
  echo "wlan1 after the take-over: $(tr '\n' ' ' <<<"$addresses")(NetworkManager's was ${nm_address:-none})"
  [ "$addresses" = "$(acked_address)" ] && { [ -z "$nm_address" ] || ! grep -qx "$nm_address" <<<"$addresses"; }
}
ping_from_dhcp_address() {
  local addr
  addr=$(acked_address)
  ip -4 addr show wlan1 | sed 's/^/wlan1| /'
  echo "address from dnsmasq: $addr"
  [ -n "$addr" ] && busybox ping -c 2 -W 3 -I "$addr" 192.168.77.1
}

# --- users: one in netdev, one outside ---------------------------------------
cp /etc/passwd /tmp/passwd; cp /etc/group /tmp/group
echo "member:x:2001:2001::/tmp/member:/bin/bash" >>/tmp/passwd
echo "stranger:x:2002:2002::/tmp/stranger:/bin/bash" >>/tmp/passwd
echo "member:x:2001:" >>/tmp/group; echo "stranger:x:2002:" >>/tmp/group
grep -q '^netdev:' /tmp/group || echo "netdev:x:110:" >>/tmp/group
sed -i 's/^\(netdev:x:[0-9]*:\)\(.*\)$/\1\2,member/; s/^\(netdev:x:[0-9]*:\),/\1/' /tmp/group
mount --bind /tmp/passwd /etc/passwd; mount --bind /tmp/group /etc/group
mkdir -p /tmp/member /tmp/stranger; chown 2001:2001 /tmp/member; chown 2002:2002 /tmp/stranger
as() {
  local user=$1; shift
  setpriv --reuid="$user" --regid="$user" --init-groups env -i PATH="$PATH" HOME="/tmp/$user" "$@"
}

# --- the installed layout (what the package's tmpfiles entry makes) ----------
install -d -m 2770 -o root -g netdev /var/lib/tessaly
install -d -m 0750 -o root -g netdev /run/tessaly

# --- access points and addresses -----------------------------------------------
ip link set lo up
ap_phy=$(cat /sys/class/net/wlan0/phy80211/name)
ip netns add ap; iw phy "$ap_phy" set netns name ap; ip netns exec ap ip link set lo up
cat >/tmp/hostapd.conf <<EOC
interface=wlan0
driver=nl80211
ssid=OfficeWPA2
hw_mode=g
channel=6
wpa=2
wpa_passphrase=tessaly-office
wpa_key_mgmt=WPA-PSK
rsn_pairwise=CCMP
EOC
check hostapd ip netns exec ap hostapd -B -f /tmp/hostapd.log /tmp/hostapd.conf
ip netns exec ap ip addr add 192.168.77.1/24 dev wlan0
check dnsmasq ip netns exec ap dnsmasq --interface=wlan0 --bind-interfaces --dhcp-range=192.168.77.10,192.168.77.50,12h \
  --pid-file=/tmp/dnsmasq.pid --leasefile-ro --log-facility=/tmp/dnsmasq.log --port=0

# --- D-Bus, udev, NetworkManager ------------------------------------------------
mkdir -p /run/dbus /run/udev /tmp/nm/conns /var/lib/NetworkManager
check dbus dbus-daemon --system --fork
/lib/systemd/systemd-udevd --daemon >/tmp/udevd.log 2>&1
sleep 1
udevadm trigger --type=subsystems --action=add; udevadm trigger --type=devices --action=add
udevadm settle -t 15
# No polkit daemon here: NetworkManager allows every request (on a laptop,
# polkit lets the active session's user control devices).
cat >/tmp/nm/nm.conf <<EOC
[main]
plugins=keyfile
dhcp=internal
auth-polkit=false
[keyfile]
path=/tmp/nm/conns
EOC
NetworkManager --no-daemon --config=/tmp/nm/nm.conf >/tmp/nm.log 2>&1 &
wait_for 30 nmcli -t general status >/dev/null 2>&1
echo "NetworkManager up at $((SECONDS - T0)) s"
wait_for 30 nm_state disconnected
nm_connect() {
  local try
  for try in 1 2 3; do
    nmcli device wifi rescan ifname wlan1 >/dev/null 2>&1
    wait_for 10 bash -c "nmcli -t -f SSID device wifi list ifname wlan1 | grep -qx OfficeWPA2"
    nmcli --wait 40 device wifi connect OfficeWPA2 password tessaly-office ifname wlan1 && return 0
    sleep 2
  done
  nmcli device; tail -n 30 /tmp/nm.log
  return 1
}
check nm-connects nm_connect

# --- the bridge, installed layout ----------------------------------------------
"$WIFID" --interface wlan1 >/tmp/wifid.out 2>/tmp/wifid.err &
WIFID_PID=$!
wait_for 10 grep -q '^device ' /tmp/wifid.out
check wifid-serves-from-run grep -q '^device /run/tessaly/' /tmp/wifid.out
sleep 2  # a few polls of the bridge
check no-own-helpers-while-nm-manages no_own_helpers

# --- a netdev member while NetworkManager manages wlan1 -----------------------
status=$(as member "$CTL" status 2>&1); echo "$status" | sed 's/^/member status| /'
check member-status-connected grep -q '^status: Connected' <<<"$status"
check member-status-names-nm grep -q '^manager: NetworkManager' <<<"$status"
check member-scan bash -c "$(declare -f as); as member '$CTL' scan 2>&1 | grep -q '^OfficeWPA2'"
check member-profile-add as member "$CTL" profile add OfficeWPA2 --ssid OfficeWPA2 --auth wpa2-psk --encryption aes --psk tessaly-office
refused=$(as member "$CTL" profile activate OfficeWPA2 2>&1); echo "$refused" | sed 's/^/refused| /'
check activation-refused-names-takeover grep -q 'tessalyctl manager use-tessaly' <<<"$refused"

# --- the utility, offscreen, as the member: which pages it shows ----------------
# Prints the sheet's page names ("Pages: ..." from the picture's taking).
utility_pages() {
  as member env QT_QPA_PLATFORM=offscreen TESSALY_SCREENSHOT=/tmp/member/sheet.png timeout 90 "$UI" </dev/null 2>&1 |
    sed -n 's/^Pages: //p'
}
t=$SECONDS
pages=$(utility_pages); echo "pages while NetworkManager manages: $pages ($((SECONDS - t)) s)"
shows_no_profile_page() { [ -n "$1" ] && ! grep -q Profile <<<"$1"; }
check utility-shows-no-profile-page-while-nm-manages shows_no_profile_page "$pages"

# --- hand-over to this utility --------------------------------------------------
# A command needs a moment for its card before it asks anything (seconds under TCG):
# the hand-over is timed from there.
t=$SECONDS; as member "$CTL" manager show; startup=$((SECONDS - t)); echo "a command's start: $startup s"
t=$SECONDS
acks_before=$(dhcp_acks)
nm_address=$(wlan1_addresses | head -n 1)
as member "$CTL" manager use-tessaly >/tmp/takeover.out 2>&1 &
TAKEOVER_PID=$!
check nm-lets-go-within-5s wait_for $((startup + 5)) nm_state unmanaged
echo "unmanaged after $((SECONDS - t)) s"
check own-supplicant-within-5s wait_for 5 own_supplicant
wait "$TAKEOVER_PID"
check take-over-sends-the-configuration test $? = 0
sed 's/^/take-over| /' /tmp/takeover.out
as member "$CTL" profile activate OfficeWPA2 2>&1 | sed 's/^/activate| /'
check profile-connects wait_for 30 ctl_status_is Connected
check dhcp-address wait_for 40 own_dhcp_address
check only-own-address only_own_address
check ping-from-dhcp-address ping_from_dhcp_address
# The same member's utility, now that this utility manages the card, shows the Profile page.
pages=$(utility_pages); echo "pages while Tessaly manages: $pages"
check utility-shows-profile-page-when-it-manages grep -q Profile <<<"$pages"

# --- hand-back -------------------------------------------------------------------
t=$SECONDS
as member "$CTL" manager use-system 2>&1 | sed 's/^/give-back| /'
check nm-connected-within-20s wait_for 20 nm_state connected
echo "NetworkManager connected after $((SECONDS - t)) s"
nm_state connected || { nmcli device; grep -a wlan1 /tmp/nm.log | tail -n 30; }
check no-bridge-helpers-left wait_for 5 no_own_helpers
no_own_helpers || { pgrep -a dhcpcd; pgrep -af wpa_supplicant; }

# --- the same through the tray: 32780 and 32777 posted to the utility's window ----
as member env QT_QPA_PLATFORM=offscreen "$UI" -S </dev/null >/tmp/tray.log 2>&1 &
TRAY_PID=$!
check tray-window-listens wait_for 30 as member "$POST" --listening
t=$SECONDS
acks_before=$(dhcp_acks)
nm_address=$(wlan1_addresses | head -n 1)
check tray-posts-use-tessaly as member "$POST" 32780
check tray-nm-lets-go-within-5s wait_for 5 nm_state unmanaged
echo "unmanaged after $((SECONDS - t)) s"
ip -4 addr show wlan1 | sed 's/^/released| /'
check tray-own-supplicant-within-5s wait_for 5 own_supplicant
# The tray sends the configuration in force (OfficeWPA2, activated above).
check tray-profile-connects wait_for 30 ctl_status_is Connected
check tray-dhcp-address wait_for 40 own_dhcp_address
check tray-only-own-address only_own_address
check tray-ping-from-dhcp-address ping_from_dhcp_address
t=$SECONDS
check tray-posts-use-system as member "$POST" 32777
check tray-nm-connected-within-20s wait_for 20 nm_state connected
echo "NetworkManager connected after $((SECONDS - t)) s"
nm_state connected || { nmcli device; grep -a wlan1 /tmp/nm.log | tail -n 30; }
check tray-no-bridge-helpers-left wait_for 5 no_own_helpers
no_own_helpers || { pgrep -a dhcpcd; pgrep -af wpa_supplicant; }
as member "$POST" 18  # quit
wait_for 15 bash -c "! kill -0 $TRAY_PID 2>/dev/null" || kill "$TRAY_PID"
wait "$TRAY_PID" 2>/dev/null
sed 's/^/tray| /' /tmp/tray.log | tail -n 20

# --- access and files --------------------------------------------------------------
stranger=$(as stranger "$CTL" status 2>&1); echo "$stranger" | sed 's/^/stranger| /'
check stranger-refused-clearly grep -q "'netdev'" <<<"$stranger"
world=$(find /var/lib/tessaly /run/tessaly -perm -o=r 2>/dev/null)
[ -n "$world" ] && ls -la $world
check nothing-world-readable test -z "$world"
# A link planted by the member where the bridge writes its device entry.
echo precious >/tmp/victim; chmod 644 /tmp/victim
kill "$WIFID_PID"; wait "$WIFID_PID" 2>/dev/null
entry=$(ls /var/lib/tessaly/devices/ | head -n 1)
as member ln -sf /tmp/victim "/var/lib/tessaly/devices/${entry:-wifid-wlan1}"
"$WIFID" --interface wlan1 >/tmp/wifid2.out 2>/tmp/wifid2.err &
WIFID_PID=$!
wait_for 10 grep -q '^device ' /tmp/wifid2.out
check planted-link-not-followed bash -c "[ \"\$(cat /tmp/victim)\" = precious ] && [ ! -L /var/lib/tessaly/devices/${entry:-wifid-wlan1} ]"
kill "$WIFID_PID"; wait "$WIFID_PID" 2>/dev/null
sed 's/^/wifid| /' /tmp/wifid.err | tail -n 20
echo "total $((SECONDS - T0)) s"
