#pragma once
// The customer subsystem's windows that the main window's actions and other windows open.
void RegistrarVentanasClientes();
