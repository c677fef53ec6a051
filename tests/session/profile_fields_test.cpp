/*
 * Checks the kProfileFields table: each field has a unique name, a number from 1 to 52 and exactly
 * one member pointer matching its file type, stored in declaration order except for one field, and
 * the defaults match those of a first start.
 */
#include "session/profile_fields.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ProfileFields, CoverEveryDeclaredFieldOnceWithOneTypeEach) {
  std::set<int> declared;
  std::set<std::string_view> names;
  for (const ProfileField& f : kProfileFields) {
    // Comparing the two null tests works as an exclusive or: exactly one pointer must be set.
    EXPECT_NE(f.int_member == nullptr, f.text_member == nullptr) << f.name;
    EXPECT_EQ(f.IsInteger(), f.file_type == 'i') << f.name;
    declared.insert(f.declared);
    names.insert(f.name);
  }
  // 52 distinct numbers running from 1 to 52 means each appears once with no gaps.
  EXPECT_EQ(declared.size(), 52u);
  EXPECT_EQ(*declared.begin(), 1);
  EXPECT_EQ(*declared.rbegin(), 52);
  EXPECT_EQ(names.size(), 52u);
}

TEST(ProfileFields, StorageOrderIsDeclarationOrderExceptRedirectPrinters) {
  std::vector<int> order;
  for (const ProfileField& f : kProfileFields) order.push_back(f.declared);
  std::vector<int> expected;
  // Builds 1..52 with 16 moved after 27: indexes 0 to 14 hold 1 to 15, 15 to 25 hold 17 to 27, and
  // 26 holds 16.
  for (int i = 1; i <= 52; ++i) {
    if (i != 16) expected.push_back(i);
    if (i == 27) expected.push_back(16);
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(kProfileFields[26].name, "redirectprinters");
  EXPECT_EQ(kProfileFields[25].name, "audiomode");
}

TEST(ProfileFields, DefaultsAreThoseOfAFirstStart) {
  const TRdpSettings d = DefaultRdpSettings();
  EXPECT_EQ(d.screen_mode_id, 2);
  EXPECT_EQ(d.desktopwidth, 1280);
  EXPECT_EQ(d.desktopheight, 720);
  EXPECT_EQ(d.winposstr, "0,1,70,-52,1382,750");
  EXPECT_EQ(d.full_address, "auto");
  EXPECT_EQ(d.domain, "kelvane");
  EXPECT_EQ(d.session_bpp, 16);
  EXPECT_EQ(d.keyboardhook, 2);
  EXPECT_EQ(d.connection_type, 6);
  EXPECT_EQ(d.audiomode, 2);
  EXPECT_EQ(d.gatewayusagemethod, 4);
  EXPECT_EQ(d.gatewaycredentialssource, 4);
  EXPECT_EQ(d.redirectprinters, 1);
  EXPECT_EQ(d.username, "");
  EXPECT_EQ(d.kdcproxyname, "");
  const TAppSettings a = DefaultAppSettings();
  EXPECT_EQ(a.save_cred, 0);
  EXPECT_EQ(a.auto_connect, 0);
  EXPECT_EQ(a.language, "ru");
}

}  // namespace
