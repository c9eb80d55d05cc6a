/* When an order last went out through its maker's electronic channel (null: never). A second
   send would duplicate the order at the maker, so the order window asks before it. */
ALTER TABLE CO_PEDIDOS ADD PED_ENVIADO TIMESTAMP;
COMMIT;
