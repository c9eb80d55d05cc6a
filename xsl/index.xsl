<?xml version="1.0" encoding="UTF-8"?>
<!-- The catalogue's start page: the shop and its brands, each linking to its page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/Datos">
    <html>
      <head><title><xsl:value-of select="Empresas/fila/EMP_NOMBRE_COMERCIAL"/></title></head>
      <body>
        <xsl:for-each select="Empresas/fila">
          <xsl:if test="EMP_LOGO != ''"><img src="{EMP_LOGO}" alt=""/></xsl:if>
          <h1><xsl:value-of select="EMP_NOMBRE_COMERCIAL"/></h1>
          <p>
            <xsl:value-of select="EMP_DIRECCION"/><br/>
            <xsl:value-of select="EMP_CODIGO_POSTAL"/><xsl:text> </xsl:text><xsl:value-of select="EMP_POBLACION"/>
            <xsl:if test="EMP_PROVINCIA != ''"> (<xsl:value-of select="EMP_PROVINCIA"/>)</xsl:if><br/>
            <xsl:if test="EMP_TELF_1 != ''">Tel. <xsl:value-of select="EMP_TELF_1"/><br/></xsl:if>
            <xsl:if test="EMP_E_MAIL != ''"><xsl:value-of select="EMP_E_MAIL"/><br/></xsl:if>
            <xsl:if test="EMP_URL != ''"><xsl:value-of select="EMP_URL"/></xsl:if>
          </p>
        </xsl:for-each>
        <h2>Marcas</h2>
        <xsl:choose>
          <xsl:when test="Marcas/fila">
            <ul>
              <xsl:for-each select="Marcas/fila">
                <li>
                  <a href="MAR_{MAR_ID}.xml"><xsl:value-of select="MAR_MARCA"/></a>
                  <xsl:text> (</xsl:text><xsl:value-of select="PRV_NOMBRE_COMERCIAL"/><xsl:text>): </xsl:text>
                  <xsl:for-each select="MarcasqryModelos/fila">
                    <xsl:value-of select="PRD_MODELO"/><xsl:if test="position() != last()">, </xsl:if>
                  </xsl:for-each>
                </li>
              </xsl:for-each>
            </ul>
          </xsl:when>
          <xsl:otherwise><p>No hay monturas en el catálogo.</p></xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
