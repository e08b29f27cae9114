#pragma once
// What the shell hands to the game's interface when it starts it.
#include "hollmar/platform/data_protector.h"
#include "hollmar/platform/fonts.h"
#include "hollmar/ports/clock.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/ports/key_value_store.h"
#include "hollmar/ports/scheduler.h"
#include "hollmar/ports/update_check.h"
#include "hollmar/web/web_service.h"

namespace hollmar {

class DebugChannel;
class MainWindow;

struct ShellServices {
    MainWindow& window;
    KeyValueStore& store;  // may be closed: then every read is absent and writes are refused
    Scheduler& scheduler;
    HttpClient& http;
    Clock& clock;
    DataProtector& protector;
    const WebService& web;
    const AppFonts& fonts;
    // With the debug switch on (see DEBUG_KEY) and the socket open, the control channel to
    // add commands to; null otherwise.
    DebugChannel* debug = nullptr;
    // The self-update check, for the rewards layer to run once after its start.
    UpdateCheck* update = nullptr;
};

// Builds the game's interface inside services.window (MainWindow::setContent) and starts
// it. Runs once, after the window is shown, on the main thread; the services outlive it.
void startInterface(ShellServices& services);

}  // namespace hollmar
