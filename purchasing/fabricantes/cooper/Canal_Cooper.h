#pragma once
// CooperVision's channel: the fixed-width order file of the contact-lens lines not sent yet,
// mailed to CooperVision's order mailbox with the shop's copy.
class TClientDataSet;

namespace CanalCooper {
// The order window's check before the send: every line that comes from a sale line must name
// the contact lens (VPR_LENT_REFERENCIA, the column the file writes); warns when it refuses.
bool ComprobarLentillas(TClientDataSet& lineas);
// Registers the channel under CooperVision's supplier key.
void Registrar();
}  // namespace CanalCooper
