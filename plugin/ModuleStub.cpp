// The bundle's module: everything it needs comes from the plug-in and kit
// libraries; this file only gives the target a source of its own.
