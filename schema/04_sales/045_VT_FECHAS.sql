/* Every sale and every payment has a day: the tills, the cash count and the closed-day lock
   all go by it, so an undated row would count in a pending amount and in no ledger. A row
   written without naming the day takes today's. (A check rather than NOT NULL on the column:
   the server cannot add NOT NULL to an existing column.) */

ALTER TABLE VT_VENTAS ALTER COLUMN VTA_FECHA SET DEFAULT CURRENT_DATE;
ALTER TABLE VT_VENTAS ADD CONSTRAINT CK_VTA_FECHA CHECK (VTA_FECHA IS NOT NULL);

ALTER TABLE VT_PAGOS ALTER COLUMN VPA_FECHA SET DEFAULT CURRENT_DATE;
ALTER TABLE VT_PAGOS ADD CONSTRAINT CK_VPA_FECHA CHECK (VPA_FECHA IS NOT NULL);

COMMIT;
