#pragma once

#include <memory>

namespace ruzovired {

class LibraryWindowModel;
class MenuBarModel;
class RecordingsFolderChanger;
class RuzoviredSettingsStore;

// The folder changer of the running application: the central model's state root as the default
// folder, the live probe and file operations, live while a recording runs or uploads are in flight,
// the model's pause and rebuild of the capture pipeline, the library's reload and the model's event
// log. Main thread; the model, the store and the library must outlive the changer.
std::unique_ptr<RecordingsFolderChanger> makeModelFolderChanger(MenuBarModel& model,
                                                                RuzoviredSettingsStore& store,
                                                                LibraryWindowModel& library);

}  // namespace ruzovired
