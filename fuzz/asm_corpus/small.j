;>> Small.class <<
;
; Output created by Vorpex (Jan  4 2027)
; Report bugs through the project's issue tracker
; Vorpex class-file disassembler, free software
;

;Classfile version:
;    Major: 61
;    Minor: 0

.source Small.java
.class  public Small
; ACC_SUPER bit is set
.super  java/lang/Object

; >> METHOD 1 <<
.method public <init>()V
    .limit stack 1
    .limit locals 1
.line 1
.var 0 is this LSmall; from Label1 to Label2
Label1:
    aload_0
    invokespecial java/lang/Object/<init>()V
    return
Label2:
.end method

; >> METHOD 2 <<
.method f(I)I
    .limit stack 2
    .limit locals 2
.line 2
.var 0 is this LSmall; from Label1 to Label4
.var 1 is x I from Label1 to Label4
Label1:
    iload_1
    iconst_3
    if_icmple Label2
    iload_1
    iconst_2
    imul
    goto Label3
Label2:
    iload_1
    ineg
Label3:
    ireturn
Label4:
.end method

; >> METHOD 3 <<
.method g(Ljava/lang/Object;)Ljava/lang/String;
    .limit stack 1
    .limit locals 3
.line 3
.var 0 is this LSmall; from Label1 to Label5
.var 1 is o Ljava/lang/Object; from Label1 to Label5
.catch java/lang/RuntimeException from Label1 to Label2 using Label3
Label1:
    aload_1
    invokevirtual java/lang/Object/toString()Ljava/lang/String;
Label2:
    areturn
Label3:
    astore_2
.var 2 is e Ljava/lang/RuntimeException; from Label4 to Label5
Label4:
    aconst_null
    areturn
Label5:
.end method
