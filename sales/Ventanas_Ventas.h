#pragma once
// Registers the sales windows and services with the opener registry; called once at start.
void RegistrarVentanasVentas();
