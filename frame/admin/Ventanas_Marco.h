#pragma once
// The frame's own windows that the main window's actions open.
void RegistrarVentanasMarco();
