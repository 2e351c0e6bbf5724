/*
 * Checks the texts that identify a machine and a user, and the parsing of a geolocation reply. A
 * network adapter is chosen from a list and its address written as hexadecimal; the client id is
 * the volume serial followed by that address. Fixed adapters and GUIDs give exact expectations,
 * while values read from the running machine are checked by shape or against each other.
 */
#include "telemetry/machine_id_text.h"

#include <gtest/gtest.h>

#include <regex>

#include "telemetry/guid_text.h"
#include "telemetry/ip_geolocation.h"

namespace {

using platform::NetworkAdapter;

NetworkAdapter adapter(int index, int type, std::string description, std::vector<std::uint8_t> address) {
  return NetworkAdapter{index, type, std::move(description), std::move(address)};
}

const std::vector<std::uint8_t> kMac{0x00, 0x15, 0x5D, 0x01, 0xC0, 0xDE};

TEST(MachineIdText, AdapterChoice) {
  // The first number is the interface index, not the position: wlan0 has index 5 but stands
  // fourth. Without a route the three entries before it must be passed over, and it wins over eth1
  // by coming first.
  const std::vector<NetworkAdapter> adapters{
      adapter(2, platform::kAdapterTypeEthernet, "docker0 Virtual", {1, 2, 3, 4, 5, 6}),
      adapter(3, platform::kAdapterTypeOther, "bnep0 Bluetooth", {7, 7, 7, 7, 7, 7}),
      adapter(4, platform::kAdapterTypeOther, "tun0", {9, 9, 9, 9}),
      adapter(5, platform::kAdapterTypeIeee80211, "wlan0 PCI", kMac),
      adapter(6, platform::kAdapterTypeEthernet, "eth1 PCI", {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F}),
  };
  // The routing interface wins whatever it is; otherwise the first physical one.
  EXPECT_EQ(weblog::macAddressText(weblog::chooseMacAdapter(adapters, 2)), "010203040506");
  EXPECT_EQ(weblog::macAddressText(weblog::chooseMacAdapter(adapters, std::nullopt)), "00155D01C0DE");
  // A route through an unlisted interface gives no address; it does not fall back to the first
  // physical adapter.
  EXPECT_EQ(weblog::macAddressText(weblog::chooseMacAdapter(adapters, 99)), "");

  // Only virtual or Bluetooth adapters and no route: no MAC.
  const std::vector<NetworkAdapter> virtualOnly{adapters[0], adapters[1]};
  EXPECT_EQ(weblog::chooseMacAdapter(virtualOnly, std::nullopt), nullptr);
  EXPECT_EQ(weblog::macAddressText(nullptr), "");
}

TEST(MachineIdText, ClientIdIsVolumeSerialThenMac) {
  const std::string serial = weblog::volumeSerialText();
  // The serial depends on the machine and may be empty, so only its alphabet and its limit of
  // eight digits are checked.
  EXPECT_TRUE(std::regex_match(serial, std::regex("[0-9A-F]{0,8}"))) << serial;
  EXPECT_EQ(weblog::clientId(), serial + weblog::macAddressText());
}

TEST(MachineIdText, GuidTexts) {
  const weblog::Guid guid{0x0123ABCD, 0x00EF, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0xA4, 0xB5, 0xC6, 0xD7}};
  EXPECT_EQ(weblog::userGuidText(guid), "0123ABCD-00EF-4ABC-8D01-0203A4B5C6D7");
  // The session form drops the dashes and writes the third group in lower case, 4abc, while the
  // rest stays in capitals.
  EXPECT_EQ(weblog::sessionIdText(guid), "0123ABCD00EF4abc8D010203A4B5C6D7");
  const auto fresh = weblog::newGuid();
  ASSERT_TRUE(fresh);
  // The top four bits of data3 hold the GUID version, and 4 marks a random one; 0x4ABC >> 12 is 4.
  EXPECT_EQ(fresh->data3 >> 12, 4);
}

TEST(MachineIdText, GeolocationCsvFields) {
  weblog::GeoLocation location;
  // Counted from 0, the country is field 1, the city field 5 and the public address field 9.
  EXPECT_TRUE(weblog::parseGeolocationCsv("success,Freedonia,FD,R,Region,Fredville,1,2,3,203.0.113.9", location));
  EXPECT_EQ(location.country, "Freedonia");
  EXPECT_EQ(location.city, "Fredville");
  EXPECT_EQ(location.publicIp, "203.0.113.9");

  weblog::GeoLocation untouched;
  // Six fields are too few: the call fails and leaves the location as it was.
  EXPECT_FALSE(weblog::parseGeolocationCsv("success,A,B,C,D,E", untouched));
  EXPECT_EQ(untouched.country, "");
  // Seven fields are enough, even with an overlong or empty one, and the first need not be
  // "success". The address field is missing here, so it stays empty.
  EXPECT_TRUE(weblog::parseGeolocationCsv("s,," + std::string(300, 'x') + ",,,,", untouched));
  EXPECT_EQ(untouched.country, "");
  EXPECT_EQ(untouched.publicIp, "");
}

}  // namespace
