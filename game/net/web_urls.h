#pragma once
// The client's table of the web API: one base URL per region, the region in
// use, the session fragment sign-in sets, and one accessor per action giving
// the full URL up to where the caller appends its own parameters (through
// RequestKeys). The table lives for the whole run, through game restarts.
//
//   Ajax::Request(WebUrls::USER_INVENTORY(), onAnswer);
//   WebUrls::SetCurrentRegion("NA");

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The region hosts are settings of the build: each base is an HTTPS URL of
// the region's host with the path "/ajax.php" and the "?" that opens the
// query. The client program points them at the backend it talks to.
struct WebHosts {
    std::string EU;
    std::string AS;
    std::string NA;
    std::string OC;
    std::string SA;
    std::string DEV;  // the development host, the only region of development builds

    static WebHosts Defaults();
    // Every region (and the development host) at one base URL.
    static WebHosts AllAt(const std::string& baseUrl);
};

// Actions that follow the session URL: name and query.
#define WEB_URLS_SESSION_ENDPOINTS(X)                                \
    X(AUTH_CONNECT_GOOGLE, "page=account&act=cg")                    \
    X(AUTH_CONNECT_GAME_CENTER, "page=account&act=cgc")              \
    X(CHANGE_NAME_URL, "page=account&act=cname&set=1")               \
    X(CHANGE_NAME_PAYED_URL, "page=account&act=cpname")              \
    X(SEARCH_PLAYER_URL, "page=account&action=searcname")            \
    X(BASE_LISTS_URL, "page=shop&act=base")                          \
    X(SHOP_ITEMS_URL, "page=shop&act=items")                         \
    X(ASSEMBLAGE_URL, "page=shop&act=assemb")                        \
    X(BANK_ITEMS_URL, "page=shop&act=bank")                          \
    X(BASE_DATA_URL, "page=pl&act=bd")                               \
    X(USER_INFO_URL, "page=pl&act=i&ai=1")                           \
    X(USER_INFO_EXTENDED_URL, "page=pl&act=i&v=1&w=1&t=1")           \
    X(USER_INFO_VIEW_URL, "page=pl&act=i&v=1&w=1")                   \
    X(USER_INVENTORY, "page=pl&act=inv")                             \
    X(USER_SET_VIEW_URL, "page=pl&act=sview")                        \
    X(USER_SET_WEAPON_URL, "page=pl&act=sweap")                      \
    X(USER_SET_TAUNT_URL, "page=pl&act=staunt")                      \
    X(SET_GRENADE_URL, "page=pl&act=sgrenade")                       \
    X(SET_BOOSTER_URL, "page=pl&act=sboster")                        \
    X(SET_WEAPON_PART, "page=pl&act=swepart")                        \
    X(CONTRACT_CHANGE_URL, "page=pl&act=chcont")                     \
    X(CONTRACT_COMPLETE_URL, "page=pl&act=cocont")                   \
    X(CONTRACT_TOTAL_COMPLETE_URL, "page=pl&act=co3cont")            \
    X(SELL_BLUEPRINTS_URL, "page=pl&act=sebp")                       \
    X(EVENT_CONFIRM, "page=pl&act=cev")                              \
    X(GET_ACHIEVEMENT_REWARD_URL, "page=pl&act=ra")                  \
    X(BUY_ASSEMBLAGE_URL, "page=buy&act=bassem")                     \
    X(BUY_WEAR_URL, "page=buy&act=bwear")                            \
    X(BUY_WEAPON_URL, "page=buy&act=bweap")                          \
    X(BUY_TAUNT_URL, "page=buy&act=btaunt")                          \
    X(BUY_ENHANCER_URL, "page=buy&act=benh")                         \
    X(BUY_BLUEPRINT_URL, "page=buy&act=bbp")                         \
    X(BUY_WEAPON_UPGRADE_URL, "page=buy&act=bweapupg")               \
    X(BUY_WEAR_UPGRADE_URL, "page=buy&act=bwearupg")                 \
    X(BUY_GRENADE_URL, "page=buy&act=bgr")                           \
    X(BUY_BOOSTER_URL, "page=buy&act=bbo")                           \
    X(BUY_WEAPON_PART, "page=buy&act=bweapp")                        \
    X(BUY_BANK_PACKAGE_URL, "page=buy&act=bpack")                    \
    X(BUY_BANK_MONEY_URL, "page=buy&act=bmon")                       \
    X(BUY_BANK_PREMIUM_URL, "page=buy&act=bprem")                    \
    X(BUY_ABILITY_URL, "page=buy&act=babil")                         \
    X(CHEST_BUY, "page=buy&act=bch")                                 \
    X(CHEST_OPEN_URL, "page=ch&act=op")                              \
    X(CHEST_UNLOCK_URL, "page=ch&act=un")                            \
    X(CHEST_COMPLETE_URL, "page=ch&act=co")                          \
    X(CHEST_FORCE_UNLOCK, "page=ch&act=fun")                         \
    X(CHEST_ROLL, "page=ch&act=rop")                                 \
    X(CHEST_VIDEO_OPEN_URL, "page=ch&act=vop")                       \
    X(CHEST_VIDEO_COMPLETE_URL, "page=ch&act=vco")                   \
    X(FREE_GEMS_VIDEO_OPEN_URL, "page=ads&act=fg&ads=5")             \
    X(LEAVE_BATTLE_VIDEO_URL, "page=ads&act=sv&ads=4")               \
    X(CHEST_VIDEO_OPEN_TIME_URL, "page=ads&act=ct")                  \
    X(TOP_RATING_URL, "page=stats&act=rat")                          \
    X(TOP_RATING_LEAGUE_URL, "page=stats&act=league")                \
    X(TOP_YESTERDAY_BEST_URL, "page=stats&act=ybest")                \
    X(STATISTIC_CLEAR_URL, "page=stats&act=reset")                   \
    X(CLAN_JOIN_ROOM_URL, "page=clan&act=reqjoin")                   \
    X(CLAN_JOIN_MEMBER_URL, "page=clan&act=joinm")                   \
    X(CLAN_JOIN_FOUNDER_URL, "page=clan&act=joinf")                  \
    X(CLAN_CREATE_URL, "page=clan&act=create")                       \
    X(CLAN_ADD_INVITE_URL, "page=clan&act=addinvite")                \
    X(CLAN_REQUEST_APPROVE_URL, "page=clan&act=accept")              \
    X(CLAN_REQUEST_REJECT_URL, "page=clan&act=decline")              \
    X(CLAN_REMOVE_MEMBER_URL, "page=clan&act=remove")                \
    X(CLAN_CHANGE_MEMBER_ACCESS_LEVEL_URL, "page=clan&act=cmaccess") \
    X(CLAN_CHANGE_ACCESS_URL, "page=clan&act=caccess")               \
    X(CLAN_LEAVE_URL, "page=clan&act=leave")                         \
    X(CLAN_CHANGE_NAME_TAG_URL, "page=clan&act=cnamtag")             \
    X(CLAN_CHANGE_DESC_URL, "page=clan&act=cdesc")                   \
    X(CLAN_GET_LIST_URL, "page=clan&act=g")                          \
    X(CLAN_GET_CLAN_INFO_URL, "page=clan&act=i")                     \
    X(CLAN_REQUEST_BP_URL, "page=clan&act=rbp")                      \
    X(CLAN_DONATE_BP_URL, "page=clan&act=dbp")                       \
    X(CLAN_SEARCH_URL, "page=clan&act=src")                          \
    X(CLAN_SEND_CHANGES_TO_GM_URL, "page=clan&act=gmreqsc")          \
    /* defined, called by no part of the client */                   \
    X(AUTH_CONNECT_FACEBOOK, "page=account&act=cfb")                 \
    X(AUTH_CONNECT_VKONTAKTE, "page=account&act=cvk")                \
    X(LOGIN_URL, "page=account&act=login")                           \
    X(CHECK_NAME_URL, "page=account&act=cname")                      \
    X(GET_WEAPON_URL, "page=shop&act=weapinf")                       \
    X(ACTION_BANNERS_URL, "page=shop&act=act")                       \
    X(ABILITY_URL, "page=pl&act=abil")                               \
    X(MAP_URL, "page=pl&act=map")                                    \
    X(ACHIEVEMENT_URL, "page=pl&act=ach")                            \
    X(ACHIEVEMENT_LITE_URL, "page=pl&act=ach&lite=1")                \
    X(MAP_BUY_URL, "page=buy&act=bmap")

// Sign-in actions: they end with "&v=" and the app's version.
#define WEB_URLS_VERSIONED_ENDPOINTS(X)     \
    X(REGISTER_URL, "page=auth&act=reg&v=") \
    X(AUTH_URL, "page=auth&act=au&v=")      \
    X(AUTH_CHECK_URL, "page=auth&act=g&v=")

class WebUrls {
public:
    static constexpr std::string_view DEV_REGION = "DEV";
    // The session fragment: user id (unsigned, decimal) and session key.
    static constexpr std::string_view SESSION_FORMAT = "kxid={0}&kxkey={1}&";
    // SESSION_FORMAT filled, the key escaped as a query value, so that no
    // character of it can end it, split it or open a fragment.
    static std::string SessionFragment(uint32_t userId, std::string_view key);

    // The version suffix of map bundle names, and the version the asset
    // loader passes for texture bundles.
    static std::string VERSION_MAP;
    static int32_t VERSION_TEXTURES;

    // [SECTION] The table.
    // Created under a lock on first use: the region table of the build kind,
    // its first key current, no session.
    static WebUrls* Instance();
    // The build's hosts; set before the first use, or the table is rebuilt
    // (keeping the current region when the new table has it).
    static void SetHosts(WebHosts hosts);
    static WebHosts Hosts();

    static std::string URL();
    static std::string SESSION_URL();
    static std::string CurrentRegion();
    static void SetCurrentRegion(std::string_view key);
    // A key the table lacks changes nothing, except "DEV", which is added.
    // The session fragment stays.
    void ChangeRegion(std::string_view key);
    // Stores the fragment and rebuilds the session URL from the base URL.
    static void SetSessionKey(std::string fragment);
    // The map's bundle name: name, bundle file extension, VERSION_MAP.
    static std::string GetMapLoadingUrl(std::string_view mapName);

    // [SECTION] Actions: the session URL (or, for the region lookup, the base
    // URL alone) followed by the action's query.
    static std::string GET_REGION_URL() { return URL() + "page=account&act=region"; }
#define WEB_URLS_DECLARE(name, query)   \
    static std::string name() {         \
        return SESSION_URL() + (query); \
    }
    WEB_URLS_SESSION_ENDPOINTS(WEB_URLS_DECLARE)
#undef WEB_URLS_DECLARE
#define WEB_URLS_DECLARE(name, query)                  \
    static std::string name() {                        \
        return SESSION_URL() + (query) + AppVersion(); \
    }
    WEB_URLS_VERSIONED_ENDPOINTS(WEB_URLS_DECLARE)
#undef WEB_URLS_DECLARE

    // [SECTION] Fields (in the table's order).
    std::string url;
    std::string sessionUrl;
    std::string currentRegion;
    std::vector<std::pair<std::string, std::string>> regionUrl;  // insertion order
    std::string sessionKey;

private:
    WebUrls() = default;
    static std::string AppVersion();
    void Fill(const WebHosts& hosts);
    const std::string* BaseOf(std::string_view key) const;
};
