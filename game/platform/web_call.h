#pragma once
// Calls of the game to the web page it runs inside, for builds that run in
// one: each does nothing unless calls to a hosting page are allowed
// (Configuration::EnableExternal) and a page takes them.

#include <string>

class WebCall {
public:
    // The page answers by setting the screenshot upload address.
    static void NeedUploadUrl();
    // The page answers by setting the wall upload address.
    static void NeedWallUploadUrl();
    // Hands an upload's answer to the page.
    static void ScreenUploaded(const std::string& answer);
    static void WallUploaded(const std::string& answer);

    static bool Enabled();
};
