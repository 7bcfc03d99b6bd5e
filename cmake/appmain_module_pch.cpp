// Only carries the modules' shared precompiled header; it goes into no program.
