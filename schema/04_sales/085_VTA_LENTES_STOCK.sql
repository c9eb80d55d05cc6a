/* The shop's stock lenses that fit an examination, for the glasses assistant. */

SET TERM ^ ;

/* VTA_Buscar_LentesEnStock
   In:  EMP_ID (the shop whose lens stock is used), the cylinder and sphere of each eye (an
        empty power is 0; a product's empty cylinder counts as 0 too).
   Out: one row per visible spectacle-lens brand (group 2) that has, for at least one eye, a
        visible product of exactly that cylinder and sphere with stock above 0 in the shop:
        MAR_ID, MARCA, CATEGORIA, MATERIAL, PROVEEDOR; per eye the product (the lowest key
        among those with stock; 0 = none), its stock and OD_/OI_BAJO_STOCK = 1 when that stock
        is at or below the product's minimum. Ordered by brand name. Writes nothing. */
CREATE OR ALTER PROCEDURE "VTA_Buscar_LentesEnStock" (EMP_ID BIGINT, OD_CILINDRO NUMERIC(15,4),
  OD_ESFERA NUMERIC(15,4), OI_CILINDRO NUMERIC(15,4), OI_ESFERA NUMERIC(15,4))
RETURNS (MAR_ID BIGINT, MARCA VARCHAR(100), CATEGORIA VARCHAR(100), MATERIAL VARCHAR(100),
  PROVEEDOR VARCHAR(50), OD_PRD_ID BIGINT, OD_STOCK INTEGER, OD_BAJO_STOCK SMALLINT,
  OI_PRD_ID BIGINT, OI_STOCK INTEGER, OI_BAJO_STOCK SMALLINT)
AS
DECLARE P BIGINT;
DECLARE MINIMO INTEGER;
DECLARE S INTEGER;
BEGIN
  OD_CILINDRO = COALESCE(OD_CILINDRO, 0);
  OD_ESFERA = COALESCE(OD_ESFERA, 0);
  OI_CILINDRO = COALESCE(OI_CILINDRO, 0);
  OI_ESFERA = COALESCE(OI_ESFERA, 0);
  FOR SELECT M.ID, M.MAR_MARCA, SG.PRS_SUBGRUPO, CM.PCM_MATERIAL, PV.PRV_NOMBRE_COMERCIAL
        FROM PR_MARCAS M
        LEFT JOIN PR_SUBGRUPOS SG ON SG.ID = M.MAR_PRS_ID
        LEFT JOIN PR_CRIS_MATERIALES CM ON CM.ID = M.MAR_CRIS_PCM_ID
        LEFT JOIN PR_PROVEEDORES PV ON PV.ID = M.MAR_PRV_ID
       WHERE M.MAR_PRG_ID = 2 AND COALESCE(M.MAR_OCULTO, 0) = 0
       ORDER BY M.MAR_MARCA, M.ID
        INTO :MAR_ID, :MARCA, :CATEGORIA, :MATERIAL, :PROVEEDOR
  DO BEGIN
    OD_PRD_ID = 0; OD_STOCK = 0; OD_BAJO_STOCK = 0;
    OI_PRD_ID = 0; OI_STOCK = 0; OI_BAJO_STOCK = 0;
    FOR SELECT P.ID, COALESCE(P.PRD_STOCK_MINIMO, 0) FROM PR_PRODUCTOS P
         WHERE P.PRD_MAR_ID = :MAR_ID AND P.PRD_PRG_ID = 2 AND P.PRD_OCULTO = 0
           AND COALESCE(P.PRD_CRIS_CILINDRO, 0) = :OD_CILINDRO AND COALESCE(P.PRD_CRIS_ESFERA, 0) = :OD_ESFERA
         ORDER BY P.ID INTO :P, :MINIMO
    DO BEGIN
      IF (OD_PRD_ID = 0) THEN BEGIN
        SELECT STOCK FROM "PRD_Stock"(:P, :EMP_ID, NULL) INTO :S;
        IF (S > 0) THEN BEGIN
          OD_PRD_ID = P; OD_STOCK = S; OD_BAJO_STOCK = IIF(S <= MINIMO, 1, 0);
        END
      END
    END
    FOR SELECT P.ID, COALESCE(P.PRD_STOCK_MINIMO, 0) FROM PR_PRODUCTOS P
         WHERE P.PRD_MAR_ID = :MAR_ID AND P.PRD_PRG_ID = 2 AND P.PRD_OCULTO = 0
           AND COALESCE(P.PRD_CRIS_CILINDRO, 0) = :OI_CILINDRO AND COALESCE(P.PRD_CRIS_ESFERA, 0) = :OI_ESFERA
         ORDER BY P.ID INTO :P, :MINIMO
    DO BEGIN
      IF (OI_PRD_ID = 0) THEN BEGIN
        SELECT STOCK FROM "PRD_Stock"(:P, :EMP_ID, NULL) INTO :S;
        IF (S > 0) THEN BEGIN
          OI_PRD_ID = P; OI_STOCK = S; OI_BAJO_STOCK = IIF(S <= MINIMO, 1, 0);
        END
      END
    END
    IF (OD_PRD_ID <> 0 OR OI_PRD_ID <> 0) THEN SUSPEND;
  END
END^

SET TERM ; ^
