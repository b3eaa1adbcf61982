;>> Hello$P.class <<
.bytecode 61.0
.const #1 Methodref java/lang/Record <init> ()V
.const #2 Class java/lang/Record
.const #3 NameAndType <init> ()V
.const #4 Utf8 "java/lang/Record"
.const #5 Utf8 "<init>"
.const #6 Utf8 "()V"
.const #7 Fieldref Hello$P x I
.const #8 Class Hello$P
.const #9 NameAndType x I
.const #10 Utf8 "Hello$P"
.const #11 Utf8 "x"
.const #12 Utf8 "I"
.const #13 Fieldref Hello$P y Ljava/lang/String;
.const #14 NameAndType y Ljava/lang/String;
.const #15 Utf8 "y"
.const #16 Utf8 "Ljava/lang/String;"
.const #17 InvokeDynamic 0 toString (LHello$P;)Ljava/lang/String;
.const #18 NameAndType toString (LHello$P;)Ljava/lang/String;
.const #19 Utf8 "toString"
.const #20 Utf8 "(LHello$P;)Ljava/lang/String;"
.const #21 InvokeDynamic 0 hashCode (LHello$P;)I
.const #22 NameAndType hashCode (LHello$P;)I
.const #23 Utf8 "hashCode"
.const #24 Utf8 "(LHello$P;)I"
.const #25 InvokeDynamic 0 equals (LHello$P;Ljava/lang/Object;)Z
.const #26 NameAndType equals (LHello$P;Ljava/lang/Object;)Z
.const #27 Utf8 "equals"
.const #28 Utf8 "(LHello$P;Ljava/lang/Object;)Z"
.const #29 Utf8 "(ILjava/lang/String;)V"
.const #30 Utf8 "Code"
.const #31 Utf8 "LineNumberTable"
.const #32 Utf8 "LocalVariableTable"
.const #33 Utf8 "this"
.const #34 Utf8 "LHello$P;"
.const #35 Utf8 "MethodParameters"
.const #36 Utf8 "()Ljava/lang/String;"
.const #37 Utf8 "()I"
.const #38 Utf8 "(Ljava/lang/Object;)Z"
.const #39 Utf8 "o"
.const #40 Utf8 "Ljava/lang/Object;"
.const #41 Utf8 "SourceFile"
.const #42 Utf8 "Hello.java"
.const #43 Utf8 "NestHost"
.const #44 Class Hello
.const #45 Utf8 "Hello"
.const #46 Utf8 "Record"
.const #47 Utf8 "BootstrapMethods"
.const #48 MethodHandle invokestatic Methodref java/lang/runtime/ObjectMethods bootstrap (Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/invoke/TypeDescriptor;Ljava/lang/Class;Ljava/lang/String;[Ljava/lang/invoke/MethodHandle;)Ljava/lang/Object;
.const #49 Methodref java/lang/runtime/ObjectMethods bootstrap (Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/invoke/TypeDescriptor;Ljava/lang/Class;Ljava/lang/String;[Ljava/lang/invoke/MethodHandle;)Ljava/lang/Object;
.const #50 Class java/lang/runtime/ObjectMethods
.const #51 NameAndType bootstrap (Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/invoke/TypeDescriptor;Ljava/lang/Class;Ljava/lang/String;[Ljava/lang/invoke/MethodHandle;)Ljava/lang/Object;
.const #52 Utf8 "java/lang/runtime/ObjectMethods"
.const #53 Utf8 "bootstrap"
.const #54 Utf8 "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/invoke/TypeDescriptor;Ljava/lang/Class;Ljava/lang/String;[Ljava/lang/invoke/MethodHandle;)Ljava/lang/Object;"
.const #55 String "x;y"
.const #56 Utf8 "x;y"
.const #57 MethodHandle getfield Fieldref Hello$P x I
.const #58 MethodHandle getfield Fieldref Hello$P y Ljava/lang/String;
.const #59 Utf8 "InnerClasses"
.const #60 Utf8 "P"
.const #61 Class java/lang/invoke/MethodHandles$Lookup
.const #62 Utf8 "java/lang/invoke/MethodHandles$Lookup"
.const #63 Class java/lang/invoke/MethodHandles
.const #64 Utf8 "java/lang/invoke/MethodHandles"
.const #65 Utf8 "Lookup"
.class final super Hello$P
.super java/lang/Record
.source Hello.java
.nesthost Hello
.attribute Record 14 0002000B000C0000000F00100000
.bootstrapmethods
    .bootstrap invokestatic Methodref java/lang/runtime/ObjectMethods bootstrap (Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/invoke/TypeDescriptor;Ljava/lang/Class;Ljava/lang/String;[Ljava/lang/invoke/MethodHandle;)Ljava/lang/Object; Hello$P "x;y" MethodHandle getfield Fieldref Hello$P x I MethodHandle getfield Fieldref Hello$P y Ljava/lang/String;
.end bootstrapmethods
.innerclasses
    .inner Hello$P Hello P static final
    .inner java/lang/invoke/MethodHandles$Lookup java/lang/invoke/MethodHandles Lookup public static final
.end innerclasses

.field private final x I

.field private final y Ljava/lang/String;

.method <init>(ILjava/lang/String;)V
    .limit stack 2
    .limit locals 3
L0:
    aload_0
    invokespecial java/lang/Record/<init>()V
    aload_0
    iload_1
    putfield Hello$P/x I
    aload_0
    aload_2
    putfield Hello$P/y Ljava/lang/String;
    return
L15:
    .linenumbertable
        .line 5 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LHello$P; from L0 to L15
        .var 1 is x I from L0 to L15
        .var 2 is y Ljava/lang/String; from L0 to L15
    .end localvariabletable
    .end code
    .methodparameters
        .parameter x
        .parameter y
    .end methodparameters
.end method

.method public final toString()Ljava/lang/String;
    .limit stack 1
    .limit locals 1
L0:
    aload_0
    invokedynamic 0 toString (LHello$P;)Ljava/lang/String;
    areturn
L7:
    .linenumbertable
        .line 5 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LHello$P; from L0 to L7
    .end localvariabletable
    .end code
.end method

.method public final hashCode()I
    .limit stack 1
    .limit locals 1
L0:
    aload_0
    invokedynamic 0 hashCode (LHello$P;)I
    ireturn
L7:
    .linenumbertable
        .line 5 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LHello$P; from L0 to L7
    .end localvariabletable
    .end code
.end method

.method public final equals(Ljava/lang/Object;)Z
    .limit stack 2
    .limit locals 2
L0:
    aload_0
    aload_1
    invokedynamic 0 equals (LHello$P;Ljava/lang/Object;)Z
    ireturn
L8:
    .linenumbertable
        .line 5 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LHello$P; from L0 to L8
        .var 1 is o Ljava/lang/Object; from L0 to L8
    .end localvariabletable
    .end code
.end method

.method public x()I
    .limit stack 1
    .limit locals 1
L0:
    aload_0
    getfield Hello$P/x I
    ireturn
L5:
    .linenumbertable
        .line 5 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LHello$P; from L0 to L5
    .end localvariabletable
    .end code
.end method

.method public y()Ljava/lang/String;
    .limit stack 1
    .limit locals 1
L0:
    aload_0
    getfield Hello$P/y Ljava/lang/String;
    areturn
L5:
    .linenumbertable
        .line 5 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LHello$P; from L0 to L5
    .end localvariabletable
    .end code
.end method
.end class
