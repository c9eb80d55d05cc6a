/* "PRD_Fecha_Entrada" (the product labels' FECHA_ENTRADA) with the delivery notes: the date
   of the latest note with a line of the product. */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE "PRD_Fecha_Entrada" (PRD_ID BIGINT)
RETURNS (FECHA TIMESTAMP)
AS
BEGIN
  SELECT MAX(A.ALB_FECHA)
    FROM CO_ALB_LINEAS L JOIN CO_ALBARANES A ON A.ALB_ID = L.ALI_ALB_ID
   WHERE L.ALI_PRD_ID = :PRD_ID
    INTO :FECHA;
  SUSPEND;
END^

SET TERM ; ^
COMMIT;
