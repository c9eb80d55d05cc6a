#pragma once
// Registers the frame windows that live with the main window (about box, news page).
void RegistrarVentanasAplicacion();
