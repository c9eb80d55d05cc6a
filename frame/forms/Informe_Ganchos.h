#pragma once
// The frame's side of the report engine: its message boxes, modal helper and translation,
// and the translation of every printed view.
struct TfrxVista;

// Replaces the euro sign by the currency symbol of the system settings in the view's format,
// and translates each non-blank text line (euro sign replaced the same way).
void TraducirVistaInforme(TfrxVista& vista);

// Installs the hooks above in the report engine; called once at start.
void InstalarGanchosInforme();
