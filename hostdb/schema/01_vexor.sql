-- Session package, global settings and the scratch table of value lists.

CREATE TABLE VEXOR.CONFIG_VEXOR (
    ID_CONFIG_VEXOR             NUMBER(2,0) NOT NULL,
    BUSCAR_SEQ_RASTREABILIDADE  NUMBER(1,0),
    TIPO_SEQUENCIA_ABATE        VARCHAR2(1),
    CODIGO_PAIS_EMPRESA         NUMBER(5,0),
    CONSTRAINT PK_CONFIG_VEXOR PRIMARY KEY (ID_CONFIG_VEXOR)
);

-- Each session's own lists: nothing to lock or commit, and no station sees another's.
CREATE GLOBAL TEMPORARY TABLE VEXOR.CLAUSULA_IN (
    CHAVE     NUMBER(8,0) NOT NULL,
    NUMERO    NUMBER(22,6),
    DATA      DATE,
    CARACTER  VARCHAR2(4000)
) ON COMMIT PRESERVE ROWS;
