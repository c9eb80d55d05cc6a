/* The installation's settings row: exactly one row, created with the database.
   Every column has its default here, so the insert of the creation command with the key, the
   version and the site columns gives the whole row its starting values.
   Flag    = SMALLINT, 1 on and 0 off, never empty.
   Level   = key of AX_NIVELES_SEGURIDAD (1 to 5): the guarded function is open to an
             employee whose level is equal to or above it, an empty level opens it to everyone.
   Keys of other tables are plain BIGINT without a foreign key: this script runs before
   those tables exist. */
CREATE TABLE AX_CONFIG (
  ID                              BIGINT NOT NULL PRIMARY KEY,

  /* Identity, version and keys: kept by the installation, update and replication tools. */
  CFG_VER_VERSION                 INTEGER DEFAULT 0,           -- database version, compared with that of the program
  CFG_VER_SUBVERSION              INTEGER DEFAULT 0,
  CFG_VER_REVISION                INTEGER DEFAULT 0,           -- empty compares as 0
  CFG_ACTUALIZANDO                SMALLINT DEFAULT 0 NOT NULL, -- flag: 1 while an update runs, the program refuses to start
  CFG_TARIFAS_DISTRIBUCION        TIMESTAMP,                   -- distribution date of the lens price lists last imported
  CFG_RUB_ID                      INTEGER DEFAULT 1 NOT NULL,  -- site number in the group of replicated shops, last term of every key
  CFG_RUB_ID_REPLICANT            INTEGER DEFAULT 0,           -- site of the replicating partner (stored only)
  CFG_EMP_ID                      BIGINT DEFAULT 1,            -- head shop of this site (AX_EMPRESAS)
  CFG_MAX_UBICACIONS              INTEGER DEFAULT 100 NOT NULL, -- key multiplier
  CFG_PAIS                        VARCHAR(50) DEFAULT 'España', -- country of the installation, telephone prefix of SMS
  CFG_SUP_COEFICIENTE             NUMERIC(18,8),               -- stored only (the price-list database carries its own)
  CFG_IDI_ID                      BIGINT,                      -- default language of new customers (AX_IDIOMAS)

  /* Customers and clinical records. */
  CFG_CLIENTES_PESTANYA           VARCHAR(50) DEFAULT 'Ventas', -- caption of the tab the customer card opens on
  CFG_INTERVALO_OPTOMETRIAS       INTEGER DEFAULT 12,          -- months between eye tests (recall letters)
  CFG_INTERVALO_QUERATOMETRIAS    INTEGER DEFAULT 6,           -- months to the next keratometry or contact-lens check
  CFG_INTERVALO_AUDIOMETRIAS      INTEGER DEFAULT 12,          -- months to the next audiometry
  CFG_MENSAJES_OPT                SMALLINT DEFAULT 1 NOT NULL, -- flag: warnings of the optometry examination
  CFG_OPTICO_TITULAR_EPL_ID       BIGINT DEFAULT 0,            -- employee who signs prescriptions, 0 = the logged employee
  CFG_FORMATO_ESF_CIL_EJE         SMALLINT DEFAULT 1 NOT NULL, -- flag: 1 sphere, cylinder, axis. 0 axis, cylinder, sphere
  CFG_ADAPTACION_SIMPLIFICADA     SMALLINT DEFAULT 0 NOT NULL, -- flag: reduced contact-lens fitting card (stored only)
  CFG_LOPD_CONFORMIDAD_EN_OPT     INTEGER DEFAULT 0 NOT NULL,  -- flag: attach the pending consent form to the optometry print
  CFG_LOPD_EDAD_MINIMA            INTEGER DEFAULT 14,          -- below this age the consent asks for a legal representative
  CFG_VTA_OPTOMETRIA_ALTA_VENTA   SMALLINT DEFAULT 0 NOT NULL, -- flag: an examination opens a sale (1) or a quotation (0)

  /* Prices and products. */
  CFG_MARGEN_POR_DEFECTO          INTEGER DEFAULT 100,         -- default commercial margin, percent on cost (stored only)
  CFG_TARIFICAR_FABRICANTE        SMALLINT DEFAULT 1 NOT NULL, -- flag: price lenses from the distributed price lists of the makers
  CFG_TARIFICAR_PROPIAS           SMALLINT DEFAULT 0 NOT NULL, -- flag: try the own lens prices of the brands first
  CFG_TARIFA_CLIENTE_CORPORATIVO  BIGINT,                      -- price list (PR_TARIFAS) of new corporate customers
  CFG_PRECIOS_COSTE_IMPRIMIR      SMALLINT DEFAULT 0 NOT NULL, -- flag: print cost prices (stored only)
  CFG_STOCK_LENTES_DEPOSITO_ID    BIGINT DEFAULT 0,            -- shop holding the central lens stock, 0 = the current shop
  CFG_AVISO_SOLICITUD             SMALLINT DEFAULT 0 NOT NULL, -- flag (stored only)

  /* Sales. */
  CFG_VTA_ABRIR_CAJA_AL_A_CTA     SMALLINT DEFAULT 0 NOT NULL, -- flag: open the drawer when the amount on account changes
  CFG_VTA_ABRIR_CAJA_AL_GUARDAR   SMALLINT DEFAULT 0 NOT NULL, -- flag: open the drawer when a sale is saved
  CFG_VTA_ABRIR_CAJA_AL_TICKET    SMALLINT DEFAULT 0 NOT NULL, -- flag: open the drawer when a receipt is printed
  CFG_VTA_IMPUTAR_X_ULTIMO_COBRO  SMALLINT DEFAULT 0 NOT NULL, -- flag: reports date sales by their last payment
  CFG_VTA_RESTAR_STOCK_A_ENTREGA  SMALLINT DEFAULT 0 NOT NULL, -- flag: stock out only on delivery (stored only)
  CFG_VTA_ANOTAR_CRISTALES_STOCK  INTEGER DEFAULT 0 NOT NULL,  -- flag: the glasses assistant books stock lenses
  CFG_PEDIR_PRODUCTOS_NO_STOCK    SMALLINT DEFAULT 0 NOT NULL, -- flag: lines without stock are marked to be ordered
  CFG_ENCARGO_TALLER_AUTOMATICO   SMALLINT DEFAULT 0 NOT NULL, -- flag: a new job is processed in the workshop at once
  CFG_TICKETS_CONTABILIZAR        SMALLINT DEFAULT 0 NOT NULL, -- flag: printing a receipt offers to invoice the sale

  /* Invoicing: series are keys of VT_FAC_SERIES. Exactly one of the two VAT flags is 1. */
  CFG_FSE_ID_FACTURACION          BIGINT,                      -- series of customer invoices
  CFG_FSE_ID_ABONOS               BIGINT,                      -- series of credit invoices
  CFG_FSE_ID_VENTAS_DIRECTAS      BIGINT,                      -- series of invoices without a customer
  CFG_FACTURAR_OTRAS_EMPRESAS     SMALLINT DEFAULT 0 NOT NULL, -- flag: the series of this site may invoice sales of other shops (stored only)
  CFG_FACTURAR_FECHA_EMISION      SMALLINT DEFAULT 1 NOT NULL, -- flag: invoice date = date of issue (1) or the date of the sale (0)
  CFG_FACTURAR_IVA_X_TIPO_PROD    SMALLINT DEFAULT 1 NOT NULL, -- flag: VAT follows the product group
  CFG_FACTURAR_IVA_X_TIPO_CLIENT  SMALLINT DEFAULT 0 NOT NULL, -- flag: VAT follows the billing type of the customer
  /* Billing type (AX_TIPO_FACTURACION) whose series numbers an invoice when VAT follows the
     customer's type and the customer has none: corporate customer, other customer, no
     customer. Empty: the series of customer invoices, credits or direct sales above. */
  FAC_X_CLI_FSE_ID_VTA_CLI_CORP   BIGINT,
  FAC_X_CLI_FSE_ID_VTA_CLIENTE    BIGINT,
  FAC_X_CLI_FSE_ID_VTA_DIRECTA    BIGINT,

  /* Security levels. */
  CFG_VTA_EMPLEADO_MOD_NIV_ID     BIGINT,                      -- level: change the employee of a sale
  CFG_PRECIOS_COSTE_NIV_ID_ACCES  BIGINT,                      -- level: see cost prices, purchase discounts and margins
  CFG_PRODUCTOS_ALTA_NIV_ID       BIGINT,                      -- level: create products
  CFG_PRODUCTOS_MODIFICAR_NIV_ID  BIGINT,                      -- level: change products
  CFG_STOCK_MODIFICAR_NIV_ID      BIGINT,                      -- level: change stock, purchase orders and delivery notes
  CFG_VER_TOTALES_VENTAS_NIV_ID   BIGINT,                      -- level: totals footer of the sales list

  /* Day reports. */
  CFG_INFORMES_DIARIO_INTERVALO   SMALLINT DEFAULT 0 NOT NULL, -- flag: day reports offer a date range
  CFG_INFORMES_DIARIO_MARGEN      INTEGER,                     -- days back below level 5, empty or below 1 = no limit

  /* Document closing: flag 1 makes the document lock itself when it checks whether it may change. */
  CFG_CIERRE_PEDIDOS_VENTA        SMALLINT DEFAULT 0 NOT NULL,
  CFG_CIERRE_ALBARANES_VENTA      SMALLINT DEFAULT 0 NOT NULL,
  CFG_CIERRE_FACTURAS_VENTA       SMALLINT DEFAULT 0 NOT NULL,
  CFG_CIERRE_PEDIDOS_COMPRA       SMALLINT DEFAULT 0 NOT NULL,
  CFG_CIERRE_ALBARANES_COMPRA     SMALLINT DEFAULT 0 NOT NULL,
  CFG_CIERRE_FACTURAS_COMPRA      SMALLINT DEFAULT 0 NOT NULL,
  CFG_CIERRE_TRANSFERENCIA_PROD   SMALLINT DEFAULT 0 NOT NULL,

  /* Staff. */
  CFG_EMP_SUGERIR_FICHAR          SMALLINT DEFAULT 0 NOT NULL, -- flag: suggest clocking in after the login
  CFG_EMP_FICHAR_SALIDA_AUTO      INTEGER DEFAULT 0 NOT NULL,  -- flag: automatic clock-out (stored only)
  CFG_EMP_HORA_SALIDA_AUTO        TIMESTAMP,                   -- its hour, only the time of day counts

  /* SMS services, chosen in this order: Mensario (licence filled), Lleida, BySMS, PushSMS
     (user and password filled). Passwords and the licence are secrets: never shown or logged. */
  CFG_SMS_REMITENTE               VARCHAR(50),                 -- sender name, Mensario sends the first 11 characters
  CFG_SMS_MENSARIO_USUARIO        VARCHAR(50),
  CFG_SMS_MENSARIO_CONTRASENA     VARCHAR(50),
  CFG_SMS_MENSARIO_LICENCIA       VARCHAR(50),
  CFG_SMS_MENSARIO_SERVIDOR       VARCHAR(50),
  CFG_SMS_MENSARIO_PUERTO         INTEGER,
  CFG_SMS_MENSARIO_ZONA           VARCHAR(50),                 -- time zone of the service
  CFG_SMS_LLEIDA_USUARIO          VARCHAR(100),
  CFG_SMS_LLEIDA_CONTRASENA       VARCHAR(50),
  CFG_SMS_LLEIDA_HOST             VARCHAR(50),
  CFG_SMS_LLEIDA_PORT             INTEGER,
  CFG_SMS_BYSMS_USUARIO           VARCHAR(50),
  CFG_SMS_BYSMS_CONTRASENA        VARCHAR(50),
  CFG_SMS_BYSMS_WSDL              VARCHAR(100),                -- location of the service description
  CFG_SMS_PUSH_USUARIO            VARCHAR(50),
  CFG_SMS_PUSH_CONTRASENA         VARCHAR(50),
  CFG_SMS_PUSH_HOST               VARCHAR(100),                -- address of the PushSMS host: scheme and host, no path
  CFG_SMS_TEXTO_01                BLOB SUB_TYPE TEXT,          -- default text: job ready to collect
  CFG_SMS_TEXTO_02                BLOB SUB_TYPE TEXT,          -- default text: promotions
  CFG_SMS_TEXTO_03                BLOB SUB_TYPE TEXT,          -- default text: check-ups

  /* SMTP account and sender of the electronic orders. The password is a secret. */
  CFG_E_MAIL_PEDIDOS              VARCHAR(100),                -- sender address
  CFG_E_MAIL_PEDIDOS_SERVIDOR     VARCHAR(50),
  CFG_E_MAIL_PEDIDOS_AUTENTIFICA  SMALLINT DEFAULT 0 NOT NULL, -- flag: the server needs a login
  CFG_E_MAIL_PEDIDOS_LOGIN        VARCHAR(50),
  CFG_E_MAIL_PEDIDOS_PASSWORD     VARCHAR(50),

  /* Letter templates (rich text), read on demand rather than with the rest of the row. */
  CFG_CARTA_CONTROL_OPTOMETRICO   BLOB SUB_TYPE TEXT,          -- eye-test recall letter
  CFG_CARTA_CONTROL_LC            BLOB SUB_TYPE TEXT,          -- contact-lens check recall letter
  CFG_CARTA_ADAPTACIONES          BLOB SUB_TYPE TEXT           -- report on the use of contact lenses
);
COMMIT;
