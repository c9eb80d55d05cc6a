/* Customers: the columns the application frame reads (corporate customers list).
   The customer subsystem completes this table. */
CREATE TABLE CL_CLIENTES (
  ID                          BIGINT NOT NULL PRIMARY KEY,
  ID_EMPRESA                  BIGINT,
  CLI_NOMBRE                  VARCHAR(50),
  CLI_APELLIDOS               VARCHAR(100),
  CLI_NOMBRE_COMPLETO         VARCHAR(152),
  CLI_NIF                     VARCHAR(20),
  CLI_TELF1                   VARCHAR(20),
  CLI_TELF2                   VARCHAR(20),
  CLI_MOVIL                   VARCHAR(20),
  CLI_FAX                     VARCHAR(20),
  CLI_CC_ID                   BIGINT,
  CLI_CC_CLIENTE_CORPORATIVO  SMALLINT DEFAULT 0,
  CLI_CC_NOMBRE_COMERCIAL     VARCHAR(100),
  CLI_CC_RAZON_SOCIAL         VARCHAR(100),
  CLI_FECHA_ACT               TIMESTAMP,
  CLI_OCULTO                  SMALLINT DEFAULT 0
);
CREATE GENERATOR CL_CLIENTES_GEN;
COMMIT;

SET TERM ^ ;
/* Next value of the customer sequence. */
CREATE PROCEDURE CL_CLIENTES_AutoInc RETURNS (NOU_VALOR BIGINT)
AS
BEGIN
  NOU_VALOR = GEN_ID(CL_CLIENTES_GEN, 1);
END^
SET TERM ; ^
COMMIT;
