#pragma once
// Registers the SMS windows with the frame: the main window's "Envío de SMS" and "Histórico de
// envíos SMS", the single-SMS service the customer card and the sales document call, the e-mail
// window and the composer the customer card opens.
void RegistrarVentanasMarketing();
