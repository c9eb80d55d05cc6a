#pragma once
// The lens makers the program orders from. Each has a folder of its own below this one: its
// file or database writer (Pedido_<maker>), without windows, and its channel (Canal_<maker>),
// which checks the settings, reads the order, writes and sends. What the channels share is
// here: the channel registry and status window (Pedido_eMail.h), their helpers (Canal.h), the
// records and code pages (Pedido_Registro.h) and the glasses lens (Pedido_Gafa.h).

// Registers every maker's channel and the one service that starts a maker's ordering program
// (Servicios().Compras.AbrirProgramaFabricante).
void RegistrarPedidoElectronico();
