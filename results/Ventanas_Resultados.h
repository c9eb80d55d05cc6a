#pragma once
// The till and bank windows that the main window's actions and other windows open.
void RegistrarVentanasResultados();
