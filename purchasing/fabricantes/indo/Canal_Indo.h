#pragma once
// Indo's channel: the order file of the sales not sent yet, mailed to Indo's order mailbox with
// the shop's copy; a sale the file cannot carry stays pending.
namespace CanalIndo {
// Registers the channel under Indo's supplier key.
void Registrar();
}  // namespace CanalIndo
