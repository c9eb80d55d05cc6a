/* Roles: the program's connection works under APLICACION; the price-list import and the
   script runner under ACTUALIZACION. */
CREATE ROLE APLICACION;
CREATE ROLE ACTUALIZACION;
COMMIT;
