#pragma once
// The upload address of the wall and screenshot uploads ("/upload.php"):
// multipart posts of one picture in the field "photo". Pictures are kept
// in memory, newest last, up to MAX_KEPT. Safe from any thread.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "backend/web/web_route.h"

namespace backend {

class WallUploads {
public:
    static constexpr const char* PATH = "/upload.php";
    static constexpr size_t MAX_KEPT = 32;

    Json Take(const std::vector<UploadedFile>& files);
    std::vector<UploadedFile> Kept() const;

private:
    mutable std::mutex mutex_;
    std::vector<UploadedFile> kept_;
};

}  // namespace backend
