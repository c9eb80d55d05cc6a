#pragma once
// Registers the SMS windows with the frame: the main window's "Envío de SMS" and "Histórico de
// envíos SMS", and the single-SMS service the customer card and the sales document call.
void RegistrarVentanasMarketing();
