// Device services. Sections: [names] enum texts; [state] overrides and the
// permission queue; [linux] real values; [api] the public calls.

#include "engine/device/device.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/device/private_files.h"

namespace engine {
namespace fs = std::filesystem;

// [SECTION] names

std::string_view PlatformName(Platform platform) {
    // There is no default case, so a compiler with switch warnings on can point out a newly added
    // enumerator. A value cast from an integer that matches no case leaves the switch and becomes
    // "Other" below.
    switch (platform) {
        case Platform::Linux:
            return "Linux";
        case Platform::Android:
            return "Android";
        case Platform::iOS:
            return "iOS";
        case Platform::Editor:
            return "Editor";
        case Platform::WebGL:
            return "WebGL";
        case Platform::Other:
            return "Other";
    }
    return "Other";
}

namespace {

// SystemLanguageName indexes this table with the enum's number, so the order must match
// SystemLanguage exactly: entry 0 is Afrikaans, entry 42 is Unknown. A new language needs a name
// at the same position, and the array size must grow with it.
constexpr std::array<std::string_view, 43> kLanguageNames = {"Afrikaans",
                                                             "Arabic",
                                                             "Basque",
                                                             "Belarusian",
                                                             "Bulgarian",
                                                             "Catalan",
                                                             "Chinese",
                                                             "Czech",
                                                             "Danish",
                                                             "Dutch",
                                                             "English",
                                                             "Estonian",
                                                             "Faroese",
                                                             "Finnish",
                                                             "French",
                                                             "German",
                                                             "Greek",
                                                             "Hebrew",
                                                             "Hungarian",
                                                             "Icelandic",
                                                             "Indonesian",
                                                             "Italian",
                                                             "Japanese",
                                                             "Korean",
                                                             "Latvian",
                                                             "Lithuanian",
                                                             "Norwegian",
                                                             "Polish",
                                                             "Portuguese",
                                                             "Romanian",
                                                             "Russian",
                                                             "SerboCroatian",
                                                             "Slovak",
                                                             "Slovenian",
                                                             "Spanish",
                                                             "Swedish",
                                                             "Thai",
                                                             "Turkish",
                                                             "Ukrainian",
                                                             "Vietnamese",
                                                             "ChineseSimplified",
                                                             "ChineseTraditional",
                                                             "Unknown"};

// ISO 639-1 codes (and the old aliases glibc still knows) to languages.
struct LocaleLanguage {
    // Lower case, because LanguageFromLocale lowers the language part before it compares for exact
    // equality.
    std::string_view code;
    SystemLanguage language;
};
// Several codes may share a language, as nb, nn and no do. Chinese is absent on purpose: "zh"
// needs the region to choose a script, and LanguageFromLocale settles it before searching here.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
    {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"nb", SystemLanguage::Norwegian},
    {"nn", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},       {"th", SystemLanguage::Thai},
    {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

// [SECTION] state

struct PendingRequest {
    std::vector<std::string> permissions;
    // May be empty; the request is then still processed and its states stored, but nobody is told.
    Device::PermissionCallback callback;
};

// The mutex guards every field below. It is not recursive, so code that holds it must not call
// Read, Write or a Device method that locks. An empty optional means "no override", which differs
// from an override holding an empty string, a zero or an empty list.
struct State {
    std::mutex mutex;
    std::optional<Platform> platform;
    std::optional<std::string> appVersion, appIdentifier, uniqueId, androidId, operatingSystem,
        hostName, graphicsDeviceName;
    std::optional<std::vector<std::string>> hostAddresses;
    std::optional<int32_t> systemMemory, graphicsMemory;
    std::optional<SystemLanguage> systemLanguage;
    std::optional<NetworkReachability> reachability;
    std::optional<bool> ipv6;
    std::optional<fs::path> persistentPath, temporaryPath;
    // Ids made for an install, per persistent folder (tests switch folders).
    std::map<fs::path, std::string> madeIds;
    std::optional<bool> realIpv6;  // checked once per run
    // Only permissions with a recorded state appear here; a missing one counts as Granted. The
    // transparent std::less<> lets a string_view be looked up without building a std::string.
    std::map<std::string, PermissionState, std::less<>> permissionStates;
    // What a request turns a state other than Granted into; a missing entry answers Granted.
    std::map<std::string, PermissionState, std::less<>> permissionAnswers;
    std::vector<PendingRequest> pending;
    // Zero means that no hook is registered. EnsurePollHook and ResetState both rely on this.
    FrameHookId pollHook = 0;
};

State& S();

// Takes the lock itself, so the caller must not hold it. Pending requests are dropped without
// calling their callbacks. realIpv6 is left alone because it holds a probe of the machine and not
// an override. The id files on disk stay too, so clearing madeIds only makes the next
// UniqueIdentifier call read its file again.
void ResetState(State& s) {
    std::lock_guard lock(s.mutex);
    if (s.pollHook != 0)
        FrameHooks::Remove(s.pollHook);
    s.platform.reset();
    s.appVersion.reset();
    s.appIdentifier.reset();
    s.uniqueId.reset();
    s.androidId.reset();
    s.operatingSystem.reset();
    s.hostName.reset();
    s.graphicsDeviceName.reset();
    s.hostAddresses.reset();
    s.systemMemory.reset();
    s.graphicsMemory.reset();
    s.systemLanguage.reset();
    s.reachability.reset();
    s.ipv6.reset();
    s.persistentPath.reset();
    s.temporaryPath.reset();
    s.madeIds.clear();
    s.permissionStates.clear();
    s.permissionAnswers.clear();
    s.pending.clear();
    // Must return to zero after the removal, or EnsurePollHook would take the old id for a live
    // hook and later requests would stay unanswered.
    s.pollHook = 0;
}

// Both statics are built on the first call, the state before the reset entry that refers to it.
// The lambda needs no capture because s has static storage. Every access goes through here, so the
// reset is registered before any override can be stored.
State& S() {
    static State s;
    static StaticReset reset("engine.Device", [] { ResetState(s); });
    return s;
}

// [SECTION] linux

std::string EnvOr(const char* name, std::string fallback = {}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, so callers need to test only for an empty
    // result.
    return v && *v ? std::string(v) : fallback;
}

// Tries XDG_DATA_HOME, then HOME, then the password database entry of the effective user, and last
// a folder under the current directory. For example, XDG_DATA_HOME=/data gives /data/shooter,
// while only HOME=/home/u gives /home/u/.local/share/shooter. It only builds the path; InstallId
// asks for the folder to be created when it has an id to store.
fs::path RealPersistentPath() {
    std::string xdg = EnvOr("XDG_DATA_HOME");
    if (!xdg.empty())
        return fs::path(xdg) / "shooter";
    std::string home = EnvOr("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    if (home.empty())
        return fs::current_path() / "shooter-data";
    return fs::path(home) / ".local" / "share" / "shooter";
}

fs::path RealTemporaryPath() {
    // The effective user id keeps users who share one temporary folder apart: without TMPDIR, user
    // 1000 gets /tmp/shooter-1000.
    return fs::path(EnvOr("TMPDIR", "/tmp")) / ("shooter-" + std::to_string(::geteuid()));
}

// Accepts exactly what ToHex writes. Upper-case digits fail, so an id file edited to upper case is
// replaced by a new id.
bool IsHexId(std::string_view text, size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string ToHex(const unsigned char* bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // The high half of the byte goes first: 0xa7 gives index 10, then index 7, and so "a7".
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

// The install's id lives in its persistent folder; made on first use.
std::string InstallId(const fs::path& folder) {
    fs::path file = folder / "device_id";
    if (auto text = files::ReadWholeFile(file)) {
        // Drops the newline written after the id. Without a newline, find returns npos and substr
        // keeps the whole text, so both forms load.
        std::string id = text->substr(0, text->find('\n'));
        if (IsHexId(id, 32))
            return id;
        Log::Warning("[Device] {} is not a device id; making a new one", file.string());
    }
    if (sodium_init() < 0)
        Log::Error("[Device] the random source is unavailable");
    // Sixteen bytes become the 32 digits that IsHexId asks for when the file is read back; the two
    // sizes must change together.
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    std::string id = ToHex(bytes, sizeof bytes);
    std::string error = files::EnsurePrivateFolder(folder);
    if (error.empty())
        error = files::WritePrivateFile(file, id + "\n");
    // A failed write still returns the new id. UniqueIdentifier keeps it in madeIds, so it stays
    // the same until a reset, but the next run will not find it.
    if (!error.empty()) {
        Log::Error("[Device] cannot keep the device id ({}); it lasts for this run only", error);
    }
    return id;
}

bool RealSupportsIPv6() {
    // The socket only tests whether the kernel offers IPv6 and is closed at once. It can succeed
    // with no IPv6 address configured, hence the second check over the interfaces.
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        // ifa_addr may be null for an interface without an address, so it is tested before the
        // family is read. The loop ends through its condition and not by a return, so the list is
        // still freed.
        found = i->ifa_addr && i->ifa_addr->sa_family == AF_INET6 && (i->ifa_flags & IFF_UP);
    }
    ::freeifaddrs(list);
    return found;
}

NetworkReachability RealReachability() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // Loopback is skipped because it is normally up even on a machine with no network, and
        // would make every machine look connected.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = i->ifa_addr->sa_family;
        // getifaddrs also lists link-layer entries, which the family test leaves out. UP is the
        // administrative setting and RUNNING reports an operational link, so an enabled port with
        // its cable pulled normally does not count. No outside host is contacted.
        up = (family == AF_INET || family == AF_INET6) && (i->ifa_flags & IFF_UP) &&
             (i->ifa_flags & IFF_RUNNING);
    }
    ::freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork
              : NetworkReachability::NotReachable;
}

std::string RealHostName() {
    char name[256] = {};
    // The zero-filled buffer and the length one short of its size keep the text terminated even if
    // a long name is cut off.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::vector<std::string> RealHostAddresses(const std::string& host) {
    std::vector<std::string> out;
    if (host.empty())
        return out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one answer per address, not per socket kind
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return out;
    for (addrinfo* a = list; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        // inet_ntop wants the bare address inside the socket address, and its place differs by
        // family. For other families raw stays null and the entry is skipped.
        const void* raw = nullptr;
        if (a->ai_family == AF_INET) {
            raw = &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
        } else if (a->ai_family == AF_INET6) {
            raw = &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr;
        }
        if (raw && ::inet_ntop(a->ai_family, raw, text, sizeof text))
            out.emplace_back(text);
    }
    ::freeaddrinfo(list);
    return out;
}

std::string RealOperatingSystem() {
    utsname u{};
    if (::uname(&u) != 0)
        return "Linux";
    // Gives text such as "Linux 6.1.0 x86_64": system, kernel release and machine, not the
    // distribution's name.
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

int32_t RealSystemMemory() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes, so both are needed. The cast widens before
    // multiplying, which matters where unsigned long has 32 bits. With 8589934592 units of 1 byte
    // the result is 8192 megabytes; a failed call reports 0.
    const unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    return static_cast<int32_t>(bytes / (1024ull * 1024ull));
}

void AnswerPendingRequests();

// The caller must hold the state's mutex, as the id is tested and set here. The hook is added once
// and stays after the queue empties, so later polls find nothing to do until another request
// arrives.
void EnsurePollHook(State& s) {
    if (s.pollHook == 0)
        s.pollHook = FrameHooks::Add(FramePhase::PollIO, AnswerPendingRequests);
}

// Runs in the PollIO phase and answers requests in the order they were made. Each one first
// settles its permissions under the lock and then gets its callback without it. States are stored
// as they settle, so a later request sees what an earlier one changed.
void AnswerPendingRequests() {
    State& s = S();
    std::vector<PendingRequest> due;
    {
        std::lock_guard lock(s.mutex);
        // Taking the whole queue at once lets a callback make a new request: that one lands in the
        // emptied queue and waits for the next poll, so this loop cannot be extended while it
        // runs.
        due.swap(s.pending);
    }
    for (PendingRequest& request : due) {
        std::vector<PermissionResult> results;
        {
            std::lock_guard lock(s.mutex);
            for (const std::string& p : request.permissions) {
                auto state = s.permissionStates.find(p);
                PermissionState now =
                    state == s.permissionStates.end() ? PermissionState::Granted : state->second;
                // A permission already granted is not asked again and ignores its set answer.
                // Otherwise the answer becomes the stored state: with state Denied and no answer
                // set, the result is Granted and HasUserAuthorizedPermission returns true from
                // then on.
                if (now != PermissionState::Granted) {
                    auto answer = s.permissionAnswers.find(p);
                    now = answer == s.permissionAnswers.end() ? PermissionState::Granted
                                                              : answer->second;
                    s.permissionStates.insert_or_assign(p, now);
                }
                results.push_back({p, now});
            }
        }
        // Called after the lock is released, because a callback may well call Device methods,
        // which lock the same mutex and would hang.
        if (request.callback)
            request.callback(results);
    }
}

// Returns a copy of the override if there is one, otherwise the result of real. That result is not
// stored, so each call without an override measures again and follows changes such as a lost
// network.
template <class T, class F>
T Read(std::optional<T> State::*member, F real) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (const auto& v = s.*member)
            return *v;
    }
    // Runs outside the lock. AndroidId and HostAddresses depend on this, since their functions
    // call other Device methods that lock; it also keeps a slow name lookup from blocking other
    // threads.
    return real();
}

// T is deduced from both arguments, so the value must have exactly the member's type. There is no
// way to clear a single override; only ResetState empties them.
template <class T>
void Write(std::optional<T> State::*member, T value) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.*member = std::move(value);
}

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
    // A negative value turns into a huge size_t, so the one comparison below rejects numbers under
    // and over the table.
    const auto i = static_cast<size_t>(language);
    return i < kLanguageNames.size() ? kLanguageNames[i] : "Unknown";
}

// [SECTION] api

Platform Device::GetPlatform() {
    return Read(&State::platform, [] { return Platform::Linux; });
}
void Device::SetPlatform(Platform platform) {
    Write(&State::platform, platform);
}
bool Device::IsMobilePlatform() {
    // Read once, so that a SetPlatform on another thread cannot fall between the two comparisons.
    const Platform p = GetPlatform();
    return p == Platform::Android || p == Platform::iOS;
}

std::string Device::AppVersion() {
    return Read(&State::appVersion, [] { return std::string("1.0.0"); });
}
void Device::SetAppVersion(std::string version) {
    Write(&State::appVersion, std::move(version));
}
std::string Device::AppIdentifier() {
    return Read(&State::appIdentifier, [] { return std::string("org.shooter.client"); });
}
void Device::SetAppIdentifier(std::string id) {
    Write(&State::appIdentifier, std::move(id));
}

std::string Device::UniqueIdentifier() {
    State& s = S();
    // Must come before the lock, because PersistentDataPath locks the same mutex through Read.
    const fs::path folder = PersistentDataPath();
    std::lock_guard lock(s.mutex);
    // An override returns before InstallId, so setting one leaves the id file unread and
    // unwritten.
    if (s.uniqueId)
        return *s.uniqueId;
    // The lock is held while the id is made, so two threads asking at once get one id and not two.
    // Ids are kept by folder: after a switch to another folder and back, the first id is returned
    // without reading its file again.
    auto it = s.madeIds.find(folder);
    if (it == s.madeIds.end())
        it = s.madeIds.emplace(folder, InstallId(folder)).first;
    return it->second;
}
void Device::SetUniqueIdentifier(std::string id) {
    Write(&State::uniqueId, std::move(id));
}

std::string Device::AndroidId() {
    return Read(&State::androidId, [] {
        // A keyed hash of the install id: stable with it, unrelated in value.
        const std::string id = UniqueIdentifier();
        static constexpr unsigned char kContext[] = "android_id";
        // Eight bytes give the 16 digits of an Android id. An override of the unique id feeds into
        // the hash too. The key leaves out the terminating zero; changing the key, the size or the
        // input would change the id of existing installs.
        unsigned char out[8];
        crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(id.data()),
                           id.size(), kContext, sizeof kContext - 1);
        return ToHex(out, sizeof out);
    });
}
void Device::SetAndroidId(std::string id) {
    Write(&State::androidId, std::move(id));
}

std::string Device::OperatingSystem() {
    return Read(&State::operatingSystem, RealOperatingSystem);
}
void Device::SetOperatingSystem(std::string text) {
    Write(&State::operatingSystem, std::move(text));
}
std::string Device::HostName() {
    return Read(&State::hostName, RealHostName);
}
void Device::SetHostName(std::string name) {
    Write(&State::hostName, std::move(name));
}
std::vector<std::string> Device::HostAddresses() {
    // Goes through HostName, so an overridden name is the one resolved. The lookup is repeated on
    // every call and may wait for the resolver.
    return Read(&State::hostAddresses, [] { return RealHostAddresses(HostName()); });
}
void Device::SetHostAddresses(std::vector<std::string> addresses) {
    Write(&State::hostAddresses, std::move(addresses));
}

int32_t Device::SystemMemorySize() {
    return Read(&State::systemMemory, RealSystemMemory);
}
void Device::SetSystemMemorySize(int32_t megabytes) {
    Write(&State::systemMemory, megabytes);
}
int32_t Device::GraphicsMemorySize() {
    return Read(&State::graphicsMemory, [] { return int32_t{0}; });
}
void Device::SetGraphicsMemorySize(int32_t megabytes) {
    Write(&State::graphicsMemory, megabytes);
}
std::string Device::GraphicsDeviceName() {
    return Read(&State::graphicsDeviceName, [] { return std::string("Null Device"); });
}
void Device::SetGraphicsDeviceName(std::string name) {
    Write(&State::graphicsDeviceName, std::move(name));
}

SystemLanguage Device::GetSystemLanguage() {
    return Read(&State::systemLanguage, [] {
        // This is the POSIX order of precedence. The first non-empty variable decides, even if its
        // language is unknown: LC_ALL=C with LANG=de_DE gives English.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            std::string v = EnvOr(name);
            if (!v.empty())
                return LanguageFromLocale(v);
        }
        return SystemLanguage::English;
    });
}
void Device::SetSystemLanguage(SystemLanguage language) {
    Write(&State::systemLanguage, language);
}

SystemLanguage Device::LanguageFromLocale(std::string_view locale) {
    // "ll_CC.codeset@modifier"
    const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    // Compared before the case is changed, so only the exact spellings count. A locale with
    // nothing before the dot, such as ".UTF-8", also ends here.
    if (base.empty() || base == "C" || base == "POSIX")
        return SystemLanguage::English;
    // Both separators are accepted, so "pt_BR" and "pt-BR" split alike into "pt" and "BR". Without
    // one, sep is npos: the language is the whole base and the region stays empty.
    const size_t sep = base.find_first_of("_-");
    std::string lang(base.substr(0, sep));
    std::string region(sep == std::string_view::npos ? std::string_view{} : base.substr(sep + 1));
    for (char& c : lang)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : region)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The region or script name picks the variant: "zh_TW.UTF-8" is Traditional, "zh-Hans" becomes
    // HANS and is Simplified, and a bare "zh" stays plain Chinese.
    if (lang == "zh") {
        if (region == "CN" || region == "SG" || region == "HANS") {
            return SystemLanguage::ChineseSimplified;
        }
        if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") {
            return SystemLanguage::ChineseTraditional;
        }
        return SystemLanguage::Chinese;
    }
    for (const LocaleLanguage& entry : kLocaleLanguages) {
        if (entry.code == lang)
            return entry.language;
    }
    return SystemLanguage::Unknown;
}

NetworkReachability Device::InternetReachability() {
    return Read(&State::reachability, RealReachability);
}
void Device::SetInternetReachability(NetworkReachability reachability) {
    Write(&State::reachability, reachability);
}

bool Device::SupportsIPv6() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.ipv6)
        return *s.ipv6;
    // Does not use Read, because this result is kept. The probe runs under the lock, so it happens
    // once at most, and only when no override hides it; it touches no state and so cannot lock
    // again.
    if (!s.realIpv6)
        s.realIpv6 = RealSupportsIPv6();
    return *s.realIpv6;
}
void Device::SetSupportsIPv6(bool supported) {
    Write(&State::ipv6, supported);
}

bool Device::HasUserAuthorizedPermission(std::string_view permission) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.permissionStates.find(permission);
    // Only looks up the stored state and never asks. A request that is still pending changes
    // nothing here until its poll.
    return it == s.permissionStates.end() || it->second == PermissionState::Granted;
}

void Device::RequestUserPermissions(std::vector<std::string> permissions,
                                    PermissionCallback callback) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Queued even when all permissions are already granted, so the callback comes from a later
    // poll in every case. An empty list is answered too, with no results.
    s.pending.push_back({std::move(permissions), std::move(callback)});
    EnsurePollHook(s);
}

void Device::SetPermissionState(std::string_view permission, PermissionState state) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Changes the current state only. A later request for a permission set to Denied here may
    // still grant it, depending on SetPermissionAnswer.
    s.permissionStates.insert_or_assign(std::string(permission), state);
}

void Device::SetPermissionAnswer(std::string_view permission, PermissionState answer) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.permissionAnswers.insert_or_assign(std::string(permission), answer);
}

size_t Device::PendingPermissionRequests() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.pending.size();
}

fs::path Device::PersistentDataPath() {
    return Read(&State::persistentPath, RealPersistentPath);
}
void Device::SetPersistentDataPath(fs::path path) {
    Write(&State::persistentPath, std::move(path));
}
fs::path Device::TemporaryCachePath() {
    return Read(&State::temporaryPath, RealTemporaryPath);
}
void Device::SetTemporaryCachePath(fs::path path) {
    Write(&State::temporaryPath, std::move(path));
}

void Device::ClearOverrides() {
    ResetState(S());
}

}  // namespace engine
