# Sourced by the scripts that run inside the test machine (tests/vm/inside.sh,
# bench/vm_timing_inside.sh): the access points' radio in its own network
# namespace "ap", the test CA and server certificates in $CERTS, and
# hostapd's configuration with the default world's access points. Needs $SRC
# (the checkout). start_hostapd starts (or starts again) hostapd in "ap".
CERTS=/tmp/certs

vm_prepare_access_points() {
  ip link set lo up
  ap_phy=$(cat /sys/class/net/wlan0/phy80211/name)
  ip netns add ap
  iw phy "$ap_phy" set netns name ap
  ip netns exec ap ip link set lo up
  mkdir -p $CERTS
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=Tessaly Test CA" \
    -keyout $CERTS/ca.key -out $CERTS/ca.pem 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=corpnet.test" -keyout $CERTS/server.key -out $CERTS/server.csr 2>/dev/null
  openssl x509 -req -in $CERTS/server.csr -CA $CERTS/ca.pem -CAkey $CERTS/ca.key -CAcreateserial -days 2 \
    -out $CERTS/server.pem 2>/dev/null
  cp "$SRC/scenarios/hostapd-default.eap_users" $CERTS/eap_users
  sed -e "s|@CERTS@|$CERTS|g" -e "s|@IFACE@|wlan0|g" "$SRC/scenarios/hostapd-default.conf" >/tmp/hostapd.conf
}

start_hostapd() {
  ip netns exec ap hostapd -B -P /run/hostapd.pid -f /tmp/hostapd.log /tmp/hostapd.conf
}
