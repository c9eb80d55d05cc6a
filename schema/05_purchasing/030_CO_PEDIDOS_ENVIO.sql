/* When an order last went out through its maker's electronic channel (null: never). A second
   send would duplicate the order at the maker, so the order window asks before it. */
ALTER TABLE CO_PEDIDOS ADD PED_ENVIADO TIMESTAMP;
COMMIT;

/* The order lines that went out electronically, with their sale: a sale the maker's file
   cannot carry stays pending (null) and the next send sends only what is pending. */
ALTER TABLE CO_PED_LINEAS ADD PLI_ENVIADO TIMESTAMP;
COMMIT;
