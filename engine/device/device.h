#pragma once
// Device information and native mobile services: platform, app identity,
// device ids, memory, system language, network reachability, runtime
// permissions and the app's folders.
//
// Every value is read from Linux where Linux has it and can be overridden by
// tests and by the client's command-line options (the Set* calls); an
// override lasts until Statics::ResetAll or ClearOverrides.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Platform : int32_t {
    Linux = 0,
    Android = 1,
    iOS = 2,
    Editor = 3,  // the development editor of a desktop
    WebGL = 4,   // browser builds
    Other = 5,
};
std::string_view PlatformName(Platform platform);

// The device's language, named as the system names it.
enum class SystemLanguage : int32_t {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};
std::string_view SystemLanguageName(SystemLanguage language);

enum class NetworkReachability : int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

enum class PermissionState : int32_t { Granted = 0, Denied = 1, DeniedAndDontAskAgain = 2 };

struct PermissionResult {
    std::string permission;
    PermissionState state;
};

class Device {
public:
    // [SECTION] application and platform
    static Platform GetPlatform();
    static void SetPlatform(Platform platform);
    static bool IsMobilePlatform();  // Android or iOS
    static std::string AppVersion();
    static void SetAppVersion(std::string version);
    // The store identifier of the app ("org.example.app").
    static std::string AppIdentifier();
    static void SetAppIdentifier(std::string id);

    // [SECTION] device identity
    // 32 lower-case hex digits, made once per install and kept in the
    // persistent data folder, so it is stable across runs.
    static std::string UniqueIdentifier();
    static void SetUniqueIdentifier(std::string id);
    // The Android secure setting "android_id": 16 lower-case hex digits,
    // derived from the install's identifier where the platform has none.
    static std::string AndroidId();
    static void SetAndroidId(std::string id);
    static std::string OperatingSystem();
    static void SetOperatingSystem(std::string text);
    static std::string HostName();
    static void SetHostName(std::string name);
    // The addresses the own host name resolves to, as text, in the
    // resolver's order; empty when it does not resolve.
    static std::vector<std::string> HostAddresses();
    static void SetHostAddresses(std::vector<std::string> addresses);

    // [SECTION] hardware
    static int32_t SystemMemorySize();  // megabytes
    static void SetSystemMemorySize(int32_t megabytes);
    static int32_t GraphicsMemorySize();  // megabytes; 0 headless
    static void SetGraphicsMemorySize(int32_t megabytes);
    static std::string GraphicsDeviceName();
    static void SetGraphicsDeviceName(std::string name);

    // [SECTION] language
    static SystemLanguage GetSystemLanguage();
    static void SetSystemLanguage(SystemLanguage language);
    // Maps a POSIX locale ("ru_RU.UTF-8", "pt_BR", "C") to a language.
    static SystemLanguage LanguageFromLocale(std::string_view locale);

    // [SECTION] network
    // Linux: reachable over the local network when a non-loopback interface
    // is up with an address.
    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);
    // Linux: an AF_INET6 UDP socket can be made and some interface (the
    // loopback one counts) has an IPv6 address. Checked once per run.
    static bool SupportsIPv6();
    static void SetSupportsIPv6(bool supported);

    // [SECTION] runtime permissions
    // Permissions are named as the platform names them
    // ("android.permission.READ_EXTERNAL_STORAGE"). Linux grants every one.
    static bool HasUserAuthorizedPermission(std::string_view permission);
    using PermissionCallback = std::function<void(const std::vector<PermissionResult>&)>;
    // Asks for the permissions; the answer comes on a later frame (the
    // PollIO frame hook), never inside the call.
    static void RequestUserPermissions(std::vector<std::string> permissions,
                                       PermissionCallback callback);
    // Test and option hooks: the current state of a permission, and what
    // the player answers when it is requested (Granted by default).
    static void SetPermissionState(std::string_view permission, PermissionState state);
    static void SetPermissionAnswer(std::string_view permission, PermissionState answer);
    static size_t PendingPermissionRequests();

    // [SECTION] folders
    // Where the install keeps its own files (settings, ids):
    // $XDG_DATA_HOME/shooter, else ~/.local/share/shooter.
    static std::filesystem::path PersistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);
    // $TMPDIR/shooter-<uid>, else /tmp/shooter-<uid>.
    static std::filesystem::path TemporaryCachePath();
    static void SetTemporaryCachePath(std::filesystem::path path);

    // Drops every override and pending request.
    static void ClearOverrides();
};

}  // namespace engine
