/* The job board: where each sale of the shop stands between ordering and collection.

   The chain has no status columns. The state of a sale line to be ordered (VPR_PEDIR = 1) is
   derived from the links that point at it, in one place, the view AX_ENCARGOS_LINEAS:
     0 still to order        no order line (PLI_VPR_ID) and no transfer line (TLI_VPR_ID) names it;
     1 ordered and waiting   an order line names it and no delivery-note line (ALI_PLI_ID) names
                             that order line, or the notes received fewer units than it ordered
                             (CO_PLI_PENDIENTES);
     2 received              delivery-note lines name its order line and received all its units,
                             or the transfer that serves it was validated at the destination;
     3 transferred           a transfer line names it, no order line does, and the destination
                             has not validated the arrival yet.
   The order card's "lines still to order" and the delivery note's "order lines still to
   receive" are states 0 and 1 of this view; the board's five procedures below use nothing else.

   A sale the board follows is a live sale (VTA_VENTA = 1, not hidden, not cancelled) of the
   shop asked for (-1: every shop). A shop ten years old holds hundreds of thousands of sales
   and a few hundred jobs in progress, so each tab reads its sales on an index of the state it
   lists, named in a PLAN (the server would otherwise choose from the statistics of the moment
   the procedure is loaded, those of an empty file on a new database): the four tabs before
   delivery the empty delivery date, "Cobrar" the pending amount. The other conditions (the
   shop among them) filter what the index gives, and each sale's lines are read by its key.

   This script runs after the purchasing scripts: the view reads their tables. */

ALTER TABLE VT_VENTAS ADD VTA_IMPOSIBLE_COBRAR SMALLINT DEFAULT 0;
COMMIT;
UPDATE VT_VENTAS SET VTA_IMPOSIBLE_COBRAR = 0 WHERE VTA_IMPOSIBLE_COBRAR IS NULL;
COMMIT;

/* One row per sale line to be ordered and order line ordering it (a line on no order once). */
CREATE VIEW AX_ENCARGOS_LINEAS (ID_LINEA, VTA_ID, VPR_PRV_ID, VPR_PRG_ID, PLI_ID, PLI_PED_ID, ESTADO) AS
SELECT P.ID_LINEA, P.VPR_VTA_ID, P.VPR_PRV_ID, P.VPR_PRG_ID, L.PLI_ID, L.PLI_PED_ID,
       CASE
         WHEN L.PLI_ID IS NOT NULL THEN
           CASE WHEN EXISTS (SELECT 1 FROM CO_ALB_LINEAS A WHERE A.ALI_PLI_ID = L.PLI_ID)
                 AND NOT EXISTS (SELECT 1 FROM CO_PLI_PENDIENTES R WHERE R.PLI_ID = L.PLI_ID AND R.PENDIENTES > 0)
                THEN 2 ELSE 1 END
         WHEN NOT EXISTS (SELECT 1 FROM PR_TRA_LINEAS T WHERE T.TLI_VPR_ID = P.ID_LINEA) THEN 0
         WHEN EXISTS (SELECT 1 FROM PR_TRA_LINEAS T WHERE T.TLI_VPR_ID = P.ID_LINEA
                                                      AND T.TLI_VALIDAR_STOCK_DESTINO = 1) THEN 3
         ELSE 2
       END
  FROM VT_PRODUCTOS P
  LEFT JOIN CO_PED_LINEAS L ON L.PLI_VPR_ID = P.ID_LINEA
 WHERE P.VPR_PEDIR = 1;
COMMIT;

CREATE INDEX IX_VTA_ENCARGO_ENTREGA ON VT_VENTAS (VTA_ENCARGO_FECHA_ENTREGA);
CREATE INDEX IX_VTA_IMPORTE_PENDIENTE ON VT_VENTAS (VTA_IMPORTE_PENDIENTE);
COMMIT;

SET TERM ^ ;

/* "Pedir": followed jobs, neither processed nor delivered, with lines still to order; one row
   per sale, supplier and product group of those lines. ID: the first such line. */
CREATE PROCEDURE AX_Encargos_PtePedir (EMP_ID BIGINT)
RETURNS (ID BIGINT, VTA_ID BIGINT, VTA_CLI_ID BIGINT, VTA_FECHA DATE, VPR_PRV_ID BIGINT,
         VPR_PRG_ID BIGINT, PRV_NOMBRE_COMERCIAL VARCHAR(50), CLI_NOMBRE_COMPLETO VARCHAR(151),
         EPL_NOMBRE_COMPLETO VARCHAR(101), VTA_IMPORTE_PENDIENTE NUMERIC(15,2),
         VTA_IMPORTE_TOTAL NUMERIC(15,2))
AS
BEGIN
  FOR SELECT V.ID, V.VTA_CLI_ID, V.VTA_FECHA, (SELECT C.CLI_NOMBRE_COMPLETO FROM CL_CLIENTES C WHERE C.ID = V.VTA_CLI_ID), (SELECT E.EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS E WHERE E.ID = V.VTA_EPL_ID), V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL
        FROM VT_VENTAS V
       WHERE V.VTA_ENCARGO_FECHA_ENTREGA IS NULL AND V.VTA_VENTA = 1 AND V.VTA_OCULTO = 0 AND V.VTA_ANULADA = 0
         AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID)
         AND COALESCE(V.VTA_ENCARGO_NO_SEGUIMIENTO, 0) = 0 AND V.VTA_ENCARGO_FECHA_PROCESADO IS NULL
        PLAN (V INDEX (IX_VTA_ENCARGO_ENTREGA))
        INTO :VTA_ID, :VTA_CLI_ID, :VTA_FECHA, :CLI_NOMBRE_COMPLETO, :EPL_NOMBRE_COMPLETO,
             :VTA_IMPORTE_PENDIENTE, :VTA_IMPORTE_TOTAL
  DO
    FOR SELECT MIN(E.ID_LINEA), E.VPR_PRV_ID, E.VPR_PRG_ID
          FROM AX_ENCARGOS_LINEAS E
         WHERE E.VTA_ID = :VTA_ID AND E.ESTADO = 0
         GROUP BY E.VPR_PRV_ID, E.VPR_PRG_ID
          INTO :ID, :VPR_PRV_ID, :VPR_PRG_ID
    DO
    BEGIN
      PRV_NOMBRE_COMERCIAL = (SELECT R.PRV_NOMBRE_COMERCIAL FROM PR_PROVEEDORES R WHERE R.ID = :VPR_PRV_ID);
      SUSPEND;
    END
END^

/* "Recepción": the same jobs with lines ordered and waiting, one row per sale and order
   (ID: the order's first such line), and with lines transferred and not yet validated at the
   destination, one row per sale and transfer (ID: minus the transfer's first such line, so
   that it cannot meet an order line's key; PED_ columns empty, TRA_ID the transfer). */
CREATE PROCEDURE AX_Encargos_PteRecibir (EMP_ID BIGINT)
RETURNS (ID BIGINT, VTA_ID BIGINT, VTA_CLI_ID BIGINT, VTA_FECHA DATE, VPR_PRV_ID BIGINT,
         PRV_NOMBRE_COMERCIAL VARCHAR(50), CLI_NOMBRE_COMPLETO VARCHAR(151),
         VTA_IMPORTE_PENDIENTE NUMERIC(15,2), VTA_IMPORTE_TOTAL NUMERIC(15,2),
         PED_ID BIGINT, PED_NUMERO VARCHAR(50), PED_FECHA TIMESTAMP, TRA_ID BIGINT)
AS
BEGIN
  FOR SELECT V.ID, V.VTA_CLI_ID, V.VTA_FECHA, (SELECT C.CLI_NOMBRE_COMPLETO FROM CL_CLIENTES C WHERE C.ID = V.VTA_CLI_ID), V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL
        FROM VT_VENTAS V
       WHERE V.VTA_ENCARGO_FECHA_ENTREGA IS NULL AND V.VTA_VENTA = 1 AND V.VTA_OCULTO = 0 AND V.VTA_ANULADA = 0
         AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID)
         AND COALESCE(V.VTA_ENCARGO_NO_SEGUIMIENTO, 0) = 0 AND V.VTA_ENCARGO_FECHA_PROCESADO IS NULL
        PLAN (V INDEX (IX_VTA_ENCARGO_ENTREGA))
        INTO :VTA_ID, :VTA_CLI_ID, :VTA_FECHA, :CLI_NOMBRE_COMPLETO, :VTA_IMPORTE_PENDIENTE, :VTA_IMPORTE_TOTAL
  DO
  BEGIN
    TRA_ID = NULL;
    FOR SELECT MIN(E.PLI_ID), P.PED_PRV_ID, P.PED_ID, P.PED_NUMERO, P.PED_FECHA
          FROM AX_ENCARGOS_LINEAS E
          JOIN CO_PEDIDOS P ON P.PED_ID = E.PLI_PED_ID
         WHERE E.VTA_ID = :VTA_ID AND E.ESTADO = 1
         GROUP BY P.PED_PRV_ID, P.PED_ID, P.PED_NUMERO, P.PED_FECHA
          INTO :ID, :VPR_PRV_ID, :PED_ID, :PED_NUMERO, :PED_FECHA
    DO
    BEGIN
      PRV_NOMBRE_COMERCIAL = (SELECT R.PRV_NOMBRE_COMERCIAL FROM PR_PROVEEDORES R WHERE R.ID = :VPR_PRV_ID);
      SUSPEND;
    END
    PED_ID = NULL; PED_NUMERO = NULL; PED_FECHA = NULL;
    FOR SELECT -MIN(T.TLI_ID), E.VPR_PRV_ID, T.TLI_TRA_ID
          FROM AX_ENCARGOS_LINEAS E
          JOIN PR_TRA_LINEAS T ON T.TLI_VPR_ID = E.ID_LINEA AND T.TLI_VALIDAR_STOCK_DESTINO = 1
         WHERE E.VTA_ID = :VTA_ID AND E.ESTADO = 3
         GROUP BY E.VPR_PRV_ID, T.TLI_TRA_ID
          INTO :ID, :VPR_PRV_ID, :TRA_ID
    DO
    BEGIN
      PRV_NOMBRE_COMERCIAL = (SELECT R.PRV_NOMBRE_COMERCIAL FROM PR_PROVEEDORES R WHERE R.ID = :VPR_PRV_ID);
      SUSPEND;
    END
  END
END^

/* "Taller": followed jobs, neither processed nor delivered, with nothing left to order, to
   receive or in transit (a job served from stock comes here at once). ID: the sale. */
CREATE PROCEDURE AX_Encargos_PteTaller (EMP_ID BIGINT)
RETURNS (ID BIGINT, VTA_ID BIGINT, VTA_CLI_ID BIGINT, VTA_FECHA DATE,
         CLI_NOMBRE_COMPLETO VARCHAR(151), VTA_IMPORTE_PENDIENTE NUMERIC(15,2),
         VTA_IMPORTE_TOTAL NUMERIC(15,2), CLI_EMAIL VARCHAR(100), CLI_MOVIL VARCHAR(20),
         ID_EMPRESA BIGINT)
AS
BEGIN
  FOR SELECT V.ID, V.ID, V.VTA_CLI_ID, V.VTA_FECHA, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL, V.ID_EMPRESA
        FROM VT_VENTAS V
       WHERE V.VTA_ENCARGO_FECHA_ENTREGA IS NULL AND V.VTA_VENTA = 1 AND V.VTA_OCULTO = 0 AND V.VTA_ANULADA = 0
         AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID)
         AND COALESCE(V.VTA_ENCARGO_NO_SEGUIMIENTO, 0) = 0 AND V.VTA_ENCARGO_FECHA_PROCESADO IS NULL
         AND NOT EXISTS (SELECT 1 FROM AX_ENCARGOS_LINEAS E WHERE E.VTA_ID = V.ID AND E.ESTADO <> 2)
        PLAN (V INDEX (IX_VTA_ENCARGO_ENTREGA))
        INTO :ID, :VTA_ID, :VTA_CLI_ID, :VTA_FECHA, :VTA_IMPORTE_PENDIENTE, :VTA_IMPORTE_TOTAL, :ID_EMPRESA
  DO
  BEGIN
    CLI_NOMBRE_COMPLETO = NULL; CLI_EMAIL = NULL; CLI_MOVIL = NULL;
    SELECT C.CLI_NOMBRE_COMPLETO, C.CLI_EMAIL, C.CLI_MOVIL FROM CL_CLIENTES C WHERE C.ID = :VTA_CLI_ID
      INTO :CLI_NOMBRE_COMPLETO, :CLI_EMAIL, :CLI_MOVIL;
    SUSPEND;
  END
END^

/* "Entregar": jobs not delivered that the workshop processed or whose follow-up was skipped.
   ID: the sale. */
CREATE PROCEDURE AX_Encargos_PteEntrega (EMP_ID BIGINT)
RETURNS (ID BIGINT, VTA_ID BIGINT, VTA_FECHA DATE, VTA_CLI_ID BIGINT, VTA_NUM_TALON VARCHAR(20),
         CLI_NOMBRE_COMPLETO VARCHAR(151), EPL_NOMBRE_COMPLETO VARCHAR(101),
         VTA_ENCARGO_FECHA_PROCESADO DATE, VTA_ENTREGA DATE, VTA_IMPORTE_PENDIENTE NUMERIC(15,2),
         VTA_IMPORTE_TOTAL NUMERIC(15,2))
AS
BEGIN
  FOR SELECT V.ID, V.ID, V.VTA_FECHA, V.VTA_CLI_ID, V.VTA_NUM_TALON, (SELECT C.CLI_NOMBRE_COMPLETO FROM CL_CLIENTES C WHERE C.ID = V.VTA_CLI_ID), (SELECT E.EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS E WHERE E.ID = V.VTA_EPL_ID),
             V.VTA_ENCARGO_FECHA_PROCESADO, V.VTA_ENTREGA, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL
        FROM VT_VENTAS V
       WHERE V.VTA_ENCARGO_FECHA_ENTREGA IS NULL AND V.VTA_VENTA = 1 AND V.VTA_OCULTO = 0 AND V.VTA_ANULADA = 0
         AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID)
         AND (V.VTA_ENCARGO_FECHA_PROCESADO IS NOT NULL OR V.VTA_ENCARGO_NO_SEGUIMIENTO = 1)
        PLAN (V INDEX (IX_VTA_ENCARGO_ENTREGA))
        INTO :ID, :VTA_ID, :VTA_FECHA, :VTA_CLI_ID, :VTA_NUM_TALON, :CLI_NOMBRE_COMPLETO,
             :EPL_NOMBRE_COMPLETO, :VTA_ENCARGO_FECHA_PROCESADO, :VTA_ENTREGA,
             :VTA_IMPORTE_PENDIENTE, :VTA_IMPORTE_TOTAL
  DO SUSPEND;
END^

/* "Cobrar": delivered sales with an amount pending that were not given up as uncollectable.
   ID: the sale. The amount is in cents, so "pending" is from the first cent: an index scan
   bounded by "> 0" starts at the zero of every sale ever collected and steps over them all. */
CREATE PROCEDURE AX_Encargos_PteCobrar (EMP_ID BIGINT)
RETURNS (ID BIGINT, VTA_ID BIGINT, VTA_CLI_ID BIGINT, VTA_FECHA DATE, VTA_NUM_TALON VARCHAR(20),
         VTP_TIPO VARCHAR(50), CLI_NOMBRE_COMPLETO VARCHAR(151), CLI_TELF1 VARCHAR(20),
         EPL_NOMBRE_COMPLETO VARCHAR(101), VTA_IMPORTE_PENDIENTE NUMERIC(15,2),
         VTA_IMPORTE_TOTAL NUMERIC(15,2))
AS
BEGIN
  FOR SELECT V.ID, V.ID, V.VTA_CLI_ID, V.VTA_FECHA, V.VTA_NUM_TALON,
             (SELECT T.VTP_TIPO FROM VT_TIPOS T WHERE T.ID = V.VTA_VTP_ID), (SELECT E.EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS E WHERE E.ID = V.VTA_EPL_ID),
             V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL
        FROM VT_VENTAS V
       WHERE V.VTA_IMPORTE_PENDIENTE >= 0.01 AND V.VTA_ENCARGO_FECHA_ENTREGA IS NOT NULL AND V.VTA_VENTA = 1 AND V.VTA_OCULTO = 0 AND V.VTA_ANULADA = 0
         AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID)
         AND COALESCE(V.VTA_IMPOSIBLE_COBRAR, 0) = 0
        PLAN (V INDEX (IX_VTA_IMPORTE_PENDIENTE))
        INTO :ID, :VTA_ID, :VTA_CLI_ID, :VTA_FECHA, :VTA_NUM_TALON, :VTP_TIPO, :EPL_NOMBRE_COMPLETO,
             :VTA_IMPORTE_PENDIENTE, :VTA_IMPORTE_TOTAL
  DO
  BEGIN
    CLI_NOMBRE_COMPLETO = NULL; CLI_TELF1 = NULL;
    SELECT C.CLI_NOMBRE_COMPLETO, C.CLI_TELF1 FROM CL_CLIENTES C WHERE C.ID = :VTA_CLI_ID
      INTO :CLI_NOMBRE_COMPLETO, :CLI_TELF1;
    SUSPEND;
  END
END^

SET TERM ; ^
COMMIT;
