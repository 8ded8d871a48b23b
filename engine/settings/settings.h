#pragma once
// The device key-value store: typed values under text keys that are visible
// at once within the run and survive restarts of the process.
//
// Reads and writes go to memory; Save (and the application's quit notice, and
// a normal exit of the process) writes every change since the last Save to
// one SQLite file in the settings folder, in one transaction, so a killed
// process loses at most what was set since the last Save. An absent key and a key holding an empty
// text are different. A read of a key that holds another type gives the default.
//
// The file is owner-only (0600, in a 0700 folder it creates). A file that
// is not a readable database is moved aside with an error-log line and the
// store starts empty; one that another process holds locked is reported and
// left untouched, and tried again at Save. Statics::ResetAll forgets unsaved changes, as a killed
// process would, and the next call reads the file again.

#include <filesystem>

#include "engine/settings/key_value_calls.h"

namespace engine {

class Settings : public KeyValueCalls<Settings> {
public:
    // GetInt, SetInt, GetFloat, SetFloat, GetString, SetString, HasKey,
    // DeleteKey, DeleteAll, Save and FilePath come from KeyValueCalls.

    // The settings folder; Device::PersistentDataPath() unless set. Setting
    // it saves pending changes of both stores to the old folder first.
    static std::filesystem::path Folder();
    static void SetFolder(std::filesystem::path folder);
};

}  // namespace engine
