;>> Ann.class <<
.bytecode 61.0
.const #1 Methodref java/lang/Object <init> ()V
.const #2 Class java/lang/Object
.const #3 NameAndType <init> ()V
.const #4 Utf8 "java/lang/Object"
.const #5 Utf8 "<init>"
.const #6 Utf8 "()V"
.const #7 Methodref java/lang/Object hashCode ()I
.const #8 NameAndType hashCode ()I
.const #9 Utf8 "hashCode"
.const #10 Utf8 "()I"
.const #11 Class java/lang/RuntimeException
.const #12 Utf8 "java/lang/RuntimeException"
.const #13 Class Ann
.const #14 Utf8 "Ann"
.const #15 Utf8 "f"
.const #16 Utf8 "Ljava/util/List;"
.const #17 Utf8 "Signature"
.const #18 Utf8 "Ljava/util/List<Ljava/lang/String;>;"
.const #19 Utf8 "RuntimeVisibleAnnotations"
.const #20 Utf8 "LTag;"
.const #21 Utf8 "RuntimeInvisibleTypeAnnotations"
.const #22 Utf8 "LTU;"
.const #23 Utf8 "Code"
.const #24 Utf8 "LineNumberTable"
.const #25 Utf8 "LocalVariableTable"
.const #26 Utf8 "this"
.const #27 Utf8 "LAnn;"
.const #28 Utf8 "LocalVariableTypeTable"
.const #29 Utf8 "LAnn<TT;>;"
.const #30 Utf8 "m"
.const #31 Utf8 "(ILjava/lang/String;)V"
.const #32 Utf8 "a"
.const #33 Utf8 "I"
.const #34 Utf8 "b"
.const #35 Utf8 "Ljava/lang/String;"
.const #36 Utf8 "o"
.const #37 Utf8 "Ljava/lang/Object;"
.const #38 Utf8 "StackMapTable"
.const #39 Class java/lang/String
.const #40 Utf8 "java/lang/String"
.const #41 Utf8 "Exceptions"
.const #42 Class java/lang/Exception
.const #43 Utf8 "java/lang/Exception"
.const #44 Utf8 "RuntimeVisibleParameterAnnotations"
.const #45 Utf8 "Ljava/lang/Deprecated;"
.const #46 Utf8 "<T:Ljava/lang/Object;>Ljava/lang/Object;"
.const #47 Utf8 "SourceFile"
.const #48 Utf8 "Ann.java"
.const #49 Utf8 "value"
.const #50 Utf8 "x"
.const #51 Utf8 "nums"
.const #52 Integer 3
.class public super Ann
.super java/lang/Object
.signature "<T:Ljava/lang/Object;>Ljava/lang/Object;"
.source Ann.java
.annotations visible
    .annotation LTag; { value = s "x" nums = [ I 3 ] }
.end annotations
.typeannotations invisible
    .typeannotation 0x00 0 path 0 LTU; { }
.end typeannotations

.field f Ljava/util/List;
    .signature "Ljava/util/List<Ljava/lang/String;>;"
    .annotations visible
        .annotation LTag; { }
    .end annotations
    .typeannotations invisible
        .typeannotation 0x13 path 1 3 0 LTU; { }
    .end typeannotations
.end field

.method public <init>()V
    .limit stack 1
    .limit locals 1
L0:
    aload_0
    invokespecial java/lang/Object/<init>()V
    return
L5:
    .linenumbertable
        .line 5 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LAnn; from L0 to L5
    .end localvariabletable
    .localvariabletypetable
        .var 0 is this LAnn<TT;>; from L0 to L5
    .end localvariabletypetable
    .end code
.end method

.method m(ILjava/lang/String;)V
    .limit stack 1
    .limit locals 5
L0:
    aload_2
L1:
    astore_3
L2:
    aload_3
    invokevirtual java/lang/Object/hashCode()I
    pop
L7:
    goto L12
L10:
    astore 4
L12:
    return
L13:
    .catch java/lang/RuntimeException from L2 to L7 using L10
    .linenumbertable
        .line 7 L0
    .end linenumbertable
    .localvariabletable
        .var 0 is this LAnn; from L0 to L13
        .var 1 is a I from L0 to L13
        .var 2 is b Ljava/lang/String; from L0 to L13
        .var 3 is o Ljava/lang/Object; from L2 to L13
    .end localvariabletable
    .localvariabletypetable
        .var 0 is this LAnn<TT;>; from L0 to L13
    .end localvariabletypetable
    .stackmaptable
        .frame full L10 locals Object Ann Integer Object java/lang/String Object java/lang/Object stack Object java/lang/RuntimeException
        .frame same L12
    .end stackmaptable
    .typeannotations invisible
        .typeannotation 0x47 L1 0 path 0 LTU; { }
        .typeannotation 0x40 1 L2 L13 3 path 0 LTU; { }
        .typeannotation 0x42 0 path 0 LTU; { }
    .end typeannotations
    .end code
    .throws java/lang/Exception
    .typeannotations invisible
        .typeannotation 0x17 0 path 0 LTU; { }
    .end typeannotations
    .parameterannotations visible
        .param
        .annotation LTag; { }
        .param
        .annotation Ljava/lang/Deprecated; { }
    .end parameterannotations
.end method
.end class
