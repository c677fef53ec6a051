#include "session/profile_fields.h"

namespace {

using R = TRdpSettings;

// Integer entries carry only the int member and the int default. The text member is null and the
// text default empty. The type is always 'i' and the source always Field, so an integer is always
// read from the profile. For example, I("desktopwidth", 2, &R::desktopwidth, 1280, "desktopwidth")
// with a profile value of 1280 becomes desktopwidth:i:1280.
constexpr ProfileField I(std::string_view name, int declared, std::int32_t R::*member, std::int32_t def,
                         std::string_view key) {
  return {name, declared, member, nullptr, def, {}, key, 'i', LineSource::Field};
}

// Text entries leave the int member null and its default 0. Type and source default to 's' and
// Field. password_51 overrides both with type 'b' and the ProtectedPassword source, so its line
// carries the connect's hex value rather than the profile's member.
constexpr ProfileField S(std::string_view name, int declared, std::string R::*member, std::string_view def,
                         std::string_view key, char type = 's', LineSource source = LineSource::Field) {
  return {name, declared, nullptr, member, 0, def, key, type, source};
}

}  // namespace

// Array order is file order and need not follow the declared numbers: 16 sits after 27. The
// full_address and username rows take their values from the connect, so the profile's "auto" and
// empty defaults never reach the file. A row added without raising the 52 will not compile.
const std::array<ProfileField, 52> kProfileFields = {{
    I("screen_mode_id", 1, &R::screen_mode_id, 2, "screen mode id"),
    I("desktopwidth", 2, &R::desktopwidth, 1280, "desktopwidth"),
    I("desktopheight", 3, &R::desktopheight, 720, "desktopheight"),
    S("winposstr", 4, &R::winposstr, "0,1,70,-52,1382,750", "winposstr"),
    S("full_address", 5, &R::full_address, "auto", "full address", 's', LineSource::ServerAddress),
    S("username", 6, &R::username, "", "username", 's', LineSource::UserName),
    S("domain", 7, &R::domain, "kelvane", "domain"),
    S("password_51", 8, &R::password_51, "", "password 51", 'b', LineSource::ProtectedPassword),
    I("session_bpp", 9, &R::session_bpp, 16, "session bpp"),
    I("compression", 10, &R::compression, 1, "compression"),
    I("keyboardhook", 11, &R::keyboardhook, 2, "keyboardhook"),
    I("displayconnectionbar", 12, &R::displayconnectionbar, 1, "displayconnectionbar"),
    I("allow_font_smoothing", 13, &R::allow_font_smoothing, 1, "allow font smoothing"),
    I("bitmapcachepersistenable", 14, &R::bitmapcachepersistenable, 1, "bitmapcachepersistenable"),
    I("redirectclipboard", 15, &R::redirectclipboard, 1, "redirectclipboard"),
    I("use_multimon", 17, &R::use_multimon, 0, "use multimon"),
    I("audiocapturemode", 18, &R::audiocapturemode, 0, "audiocapturemode"),
    I("videoplaybackmode", 19, &R::videoplaybackmode, 1, "videoplaybackmode"),
    I("connection_type", 20, &R::connection_type, 6, "connection type"),
    I("disable_wallpaper", 21, &R::disable_wallpaper, 1, "disable wallpaper"),
    I("allow_desktop_composition", 22, &R::allow_desktop_composition, 0, "allow desktop composition"),
    I("disable_full_window_drag", 23, &R::disable_full_window_drag, 1, "disable full window drag"),
    I("disable_menu_anims", 24, &R::disable_menu_anims, 1, "disable menu anims"),
    I("disable_themes", 25, &R::disable_themes, 1, "disable themes"),
    I("disable_cursor_setting", 26, &R::disable_cursor_setting, 0, "disable cursor setting"),
    I("audiomode", 27, &R::audiomode, 2, "audiomode"),
    // Declared after redirectclipboard, but loaded, saved and written here.
    I("redirectprinters", 16, &R::redirectprinters, 1, "redirectprinters"),
    I("redirectcomports", 28, &R::redirectcomports, 0, "redirectcomports"),
    I("redirectsmartcards", 29, &R::redirectsmartcards, 0, "redirectsmartcards"),
    I("redirectposdevices", 30, &R::redirectposdevices, 0, "redirectposdevices"),
    I("redirectdirectx", 31, &R::redirectdirectx, 1, "redirectdirectx"),
    I("autoreconnection_enabled", 32, &R::autoreconnection_enabled, 1, "autoreconnection enabled"),
    I("authentication_level", 33, &R::authentication_level, 0, "authentication level"),
    I("prompt_for_credentials", 34, &R::prompt_for_credentials, 0, "prompt for credentials"),
    I("negotiate_security_layer", 35, &R::negotiate_security_layer, 1, "negotiate security layer"),
    I("remoteapplicationmode", 36, &R::remoteapplicationmode, 0, "remoteapplicationmode"),
    S("alternate_shell", 37, &R::alternate_shell, "", "alternate shell"),
    S("shell_working_directory", 38, &R::shell_working_directory, "", "shell working directory"),
    S("gatewayhostname", 39, &R::gatewayhostname, "", "gatewayhostname"),
    I("gatewayusagemethod", 40, &R::gatewayusagemethod, 4, "gatewayusagemethod"),
    I("gatewaycredentialssource", 41, &R::gatewaycredentialssource, 4, "gatewaycredentialssource"),
    I("gatewayprofileusagemethod", 42, &R::gatewayprofileusagemethod, 0, "gatewayprofileusagemethod"),
    I("promptcredentialonce", 43, &R::promptcredentialonce, 0, "promptcredentialonce"),
    I("use_redirection_server_name", 44, &R::use_redirection_server_name, 0, "use redirection server name"),
    S("drivestoredirect", 45, &R::drivestoredirect, "", "drivestoredirect"),
    I("redirectdrives", 46, &R::redirectdrives, 0, "redirectdrives"),
    I("bandwidthautodetect", 47, &R::bandwidthautodetect, 1, "bandwidthautodetect"),
    I("networkautodetect", 48, &R::networkautodetect, 1, "networkautodetect"),
    I("gatewaybrokeringtype", 49, &R::gatewaybrokeringtype, 0, "gatewaybrokeringtype"),
    I("rdgiskdcproxy", 50, &R::rdgiskdcproxy, 0, "rdgiskdcproxy"),
    S("kdcproxyname", 51, &R::kdcproxyname, "", "kdcproxyname"),
    I("enableworkspacereconnect", 52, &R::enableworkspacereconnect, 0, "enableworkspacereconnect"),
}};
