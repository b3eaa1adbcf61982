.class public HW
.super java/lang/Object
.method public static main([Ljava/lang/String;)V
    getstatic java/lang/System/out Ljava/io/PrintStream;
    ldc "Hello from vorpex-as"
    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V
    iconst_3
    istore_1
Loop:
    iinc 1 -1
    iload_1
    ifne Loop
    return
.end method
