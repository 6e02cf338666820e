#pragma once
// The program's one table of subsystems and their wiring. Each subsystem keeps its rules and
// windows in its own folder and plugs in through up to three functions:
//   - wireGeneral: hooks its rules onto the general module's datasets at start-up, while
//     the module is built: its datasets exist, none is open yet (<sub>/<Sub>Wiring.h);
//   - wireObra: hooks its rules onto every works module as it is built, before its tables
//     open (<sub>/<Sub>Wiring.h, run through works/ObraWiring.h);
//   - wireMainWindow: gives the main window its commands and windows
//     (<sub>/ui/<Sub>UiWiring.h).
// A row may leave any of them null. A new subsystem adds its row to kSubsystems in
// Subsystems.cpp and nothing else of the program changes.

#include "works/TDMObraFwd.h"

#include <span>

class TDMGeneral;
class TFrmMain;

struct SubsystemWiring {
    const char *name;
    void (*wireGeneral)(TDMGeneral &dm);
    void (*wireObra)(works::TDMObra &obra);
    void (*wireMainWindow)(TFrmMain &main, TDMGeneral &dm);
};

// The rows, in the order they are wired.
std::span<const SubsystemWiring> Subsystems();

// Runs every row's wireGeneral and registers every wireObra for the works modules to come
// (the general module calls it while it is built, before its datasets open).
void WireSubsystemsGeneral(TDMGeneral &dm);
// Runs every row's wireMainWindow.
void WireSubsystemsMainWindow(TFrmMain &main, TDMGeneral &dm);
