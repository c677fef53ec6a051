#pragma once

#include <cstdint>
#include <string>

// The connection profile: one field per property of the connection file, in declaration order.
// Defaults, file keys and the order of loading, saving and writing live in profile_fields.h.
struct TRdpSettings {
  std::int32_t screen_mode_id = 0;
  std::int32_t desktopwidth = 0;
  std::int32_t desktopheight = 0;
  std::string winposstr;
  std::string full_address;
  std::string username;
  std::string domain;
  std::string password_51;
  std::int32_t session_bpp = 0;
  std::int32_t compression = 0;
  std::int32_t keyboardhook = 0;
  std::int32_t displayconnectionbar = 0;
  std::int32_t allow_font_smoothing = 0;
  std::int32_t bitmapcachepersistenable = 0;
  std::int32_t redirectclipboard = 0;
  std::int32_t redirectprinters = 0;
  std::int32_t use_multimon = 0;
  std::int32_t audiocapturemode = 0;
  std::int32_t videoplaybackmode = 0;
  std::int32_t connection_type = 0;
  std::int32_t disable_wallpaper = 0;
  std::int32_t allow_desktop_composition = 0;
  std::int32_t disable_full_window_drag = 0;
  std::int32_t disable_menu_anims = 0;
  std::int32_t disable_themes = 0;
  std::int32_t disable_cursor_setting = 0;
  std::int32_t audiomode = 0;
  std::int32_t redirectcomports = 0;
  std::int32_t redirectsmartcards = 0;
  std::int32_t redirectposdevices = 0;
  std::int32_t redirectdirectx = 0;
  std::int32_t autoreconnection_enabled = 0;
  std::int32_t authentication_level = 0;
  std::int32_t prompt_for_credentials = 0;
  std::int32_t negotiate_security_layer = 0;
  std::int32_t remoteapplicationmode = 0;
  std::string alternate_shell;
  std::string shell_working_directory;
  std::string gatewayhostname;
  std::int32_t gatewayusagemethod = 0;
  std::int32_t gatewaycredentialssource = 0;
  std::int32_t gatewayprofileusagemethod = 0;
  std::int32_t promptcredentialonce = 0;
  std::int32_t use_redirection_server_name = 0;
  std::string drivestoredirect;
  std::int32_t redirectdrives = 0;
  std::int32_t bandwidthautodetect = 0;
  std::int32_t networkautodetect = 0;
  std::int32_t gatewaybrokeringtype = 0;
  std::int32_t rdgiskdcproxy = 0;
  std::string kdcproxyname;
  std::int32_t enableworkspacereconnect = 0;

  bool operator==(const TRdpSettings&) const = default;
};

// The connector's own settings.
struct TAppSettings {
  std::int32_t save_cred = 0;
  std::int32_t auto_connect = 0;
  std::string language;
  std::string diag_view = "log";  // "chart" shows the diagnostics chart in the log's place
  std::int32_t password_not_kept = 0;  // 1: told that the password typed cannot be remembered

  bool operator==(const TAppSettings&) const = default;
};

// The profile of this run, owned by the window's module and touched on the UI thread only.
// Code that writes files or settings takes a profile as a parameter instead of reading these.
extern TRdpSettings RdpSettings;
extern TAppSettings AppSettings;

// Every field at its built-in default.
TRdpSettings DefaultRdpSettings();
TAppSettings DefaultAppSettings();
