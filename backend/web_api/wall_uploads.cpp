/*
 * Keeps the newest uploaded pictures in memory and answers each upload with its name and size,
 * with one mutex over the list.
 */
#include "backend/web_api/wall_uploads.h"

#include "engine/core/log.h"

namespace backend {

Json WallUploads::Take(const std::vector<UploadedFile>& files) {
    for (const UploadedFile& file : files) {
        // Only the first "photo" file is taken; later ones in the same post are ignored.
        if (file.field != "photo")
            continue;
        std::lock_guard lock(mutex_);
        kept_.push_back(file);
        // The 33rd picture pushes out the oldest.
        if (kept_.size() > MAX_KEPT)
            kept_.erase(kept_.begin());
        engine::Log::Info("[WallUploads] {} ({} bytes)", file.fileName, file.content.size());
        Json answer = Envelope(true, "upload");
        answer["name"] = file.fileName;
        answer["size"] = file.content.size();
        return answer;
    }
    return Envelope(false, "upload", web_code::kSystemError);
}

std::vector<UploadedFile> WallUploads::Kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

}  // namespace backend
