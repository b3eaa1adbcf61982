;>> Small.class <<
.bytecode 61.0
.const #1 Methodref java/lang/Object <init> ()V
.const #2 Class java/lang/Object
.const #3 NameAndType <init> ()V
.const #4 Utf8 "java/lang/Object"
.const #5 Utf8 "<init>"
.const #6 Utf8 "()V"
.const #7 Methodref java/lang/Object toString ()Ljava/lang/String;
.const #8 NameAndType toString ()Ljava/lang/String;
.const #9 Utf8 "toString"
.const #10 Utf8 "()Ljava/lang/String;"
.const #11 Class java/lang/RuntimeException
.const #12 Utf8 "java/lang/RuntimeException"
.const #13 Class Small
.const #14 Utf8 "Small"
.const #15 Utf8 "Code"
.const #16 Utf8 "LineNumberTable"
.const #17 Utf8 "LocalVariableTable"
.const #18 Utf8 "this"
.const #19 Utf8 "LSmall;"
.const #20 Utf8 "f"
.const #21 Utf8 "(I)I"
.const #22 Utf8 "x"
.const #23 Utf8 "I"
.const #24 Utf8 "StackMapTable"
.const #25 Utf8 "g"
.const #26 Utf8 "(Ljava/lang/Object;)Ljava/lang/String;"
.const #27 Utf8 "e"
.const #28 Utf8 "Ljava/lang/RuntimeException;"
.const #29 Utf8 "o"
.const #30 Utf8 "Ljava/lang/Object;"
.const #31 Utf8 "SourceFile"
.const #32 Utf8 "Small.java"
.class public super Small
.super java/lang/Object
.source Small.java

.method public <init>()V
    .limit stack 1
    .limit locals 1
L0:
    aload_0
    invokespecial java/lang/Object/<init>()V
    return
L5:
    .linenumbertable
        .line 1 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LSmall; from L0 to L5
    .end localvariabletable
    .end code
.end method

.method f(I)I
    .limit stack 2
    .limit locals 2
L0:
    iload_1
    iconst_3
    if_icmple L11
    iload_1
    iconst_2
    imul
    goto L13
L11:
    iload_1
    ineg
L13:
    ireturn
L14:
    .linenumbertable
        .line 2 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LSmall; from L0 to L14
        .var 1 is x I from L0 to L14
    .end localvariabletable
    .stackmaptable
        .frame same L11
        .frame same_locals_1_stack_item L13 Integer
    .end stackmaptable
    .end code
.end method

.method g(Ljava/lang/Object;)Ljava/lang/String;
    .limit stack 1
    .limit locals 3
L0:
    aload_1
    invokevirtual java/lang/Object/toString()Ljava/lang/String;
L4:
    areturn
L5:
    astore_2
L6:
    aconst_null
    areturn
L8:
    .catch java/lang/RuntimeException from L0 to L4 using L5
    .linenumbertable
        .line 3 L0
    .end linenumbertable
    .localvariabletable
        .var 2 is e Ljava/lang/RuntimeException; from L6 to L8
        .var 0 is this LSmall; from L0 to L8
        .var 1 is o Ljava/lang/Object; from L0 to L8
    .end localvariabletable
    .stackmaptable
        .frame same_locals_1_stack_item L5 Object java/lang/RuntimeException
    .end stackmaptable
    .end code
.end method
.end class
