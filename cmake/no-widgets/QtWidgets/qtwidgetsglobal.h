// This folder is first on the include path of every rules library. Rules never
// show windows: any Qt Widgets header pulls in this file and stops the build.
#error "Rules code may not use Qt Widgets: move the window code to the subsystem's ui/ folder."
