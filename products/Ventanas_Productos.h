#pragma once
// Registers the product windows with the opener registry; called once at start.
void RegistrarVentanasProductos();
