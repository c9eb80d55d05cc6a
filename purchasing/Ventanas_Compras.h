#pragma once
// Registers the purchasing windows and services with the opener registry; called once at start.
void RegistrarVentanasCompras();
