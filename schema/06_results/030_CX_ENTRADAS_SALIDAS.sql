/* An other entry or exit is exactly one of the two: the ledgers take its sign from these flags
   (ESA_ENTRADA = 1 a COBRO, otherwise a PAGO), so a row with both or neither would be counted as
   what nobody meant. */
ALTER TABLE CX_ENTRADAS_SALIDAS ADD CONSTRAINT CK_ESA_ENTRADA_SALIDA
  CHECK ((ESA_ENTRADA = 1 AND ESA_SALIDA = 0) OR (ESA_ENTRADA = 0 AND ESA_SALIDA = 1));

COMMIT;
