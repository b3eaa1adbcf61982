// Floating-point constants whose "%f" text would not read back: tiny,
// huge and long-digit values, the smallest subnormals, negative zero, NaN
// and the infinities, both as static final fields (a ConstantValue, read
// back through reflection) and as ldc and ldc2_w operands in code. Every
// value is printed with its bits, so a value that merely prints alike fails.
public class FloatingConstants {
    static final double G = 6.673E-11;
    static final double PI = Math.PI;
    static final double TINY = Double.MIN_VALUE;
    static final double HUGE = Double.MAX_VALUE;
    static final double NEG_ZERO = -0.0;
    static final double NOT_A_NUMBER = Double.NaN;
    static final double UP = Double.POSITIVE_INFINITY;
    static final double DOWN = Double.NEGATIVE_INFINITY;
    static final double LONG_DIGITS = 1.2345678912345679E8;
    static final float F_TINY = Float.MIN_VALUE;
    static final float F_HUGE = Float.MAX_VALUE;
    static final float F_SMALL = 1e-7f;
    static final float F_TENTH = 0.1f;
    static final float F_NEG_ZERO = -0.0f;
    static final float F_NAN = Float.NaN;
    static final float F_UP = Float.POSITIVE_INFINITY;
    static final float F_DOWN = Float.NEGATIVE_INFINITY;
    static final float F_PI = (float) Math.PI;

    static void show(String what, double d) {
        System.out.println(what + " " + d + " " + Long.toHexString(Double.doubleToRawLongBits(d)));
    }

    static void show(String what, float f) {
        System.out.println(what + " " + f + " " + Integer.toHexString(Float.floatToRawIntBits(f)));
    }

    public static void main(String[] args) throws Exception {
        // Loaded by ldc2_w and ldc in this method.
        show("G", G);
        show("PI", PI);
        show("TINY", TINY);
        show("HUGE", HUGE);
        show("NEG_ZERO", NEG_ZERO);
        show("NOT_A_NUMBER", NOT_A_NUMBER);
        show("UP", UP);
        show("DOWN", DOWN);
        show("LONG_DIGITS", LONG_DIGITS);
        show("E", Math.E);
        show("F_TINY", F_TINY);
        show("F_HUGE", F_HUGE);
        show("F_SMALL", F_SMALL);
        show("F_TENTH", F_TENTH);
        show("F_NEG_ZERO", F_NEG_ZERO);
        show("F_NAN", F_NAN);
        show("F_UP", F_UP);
        show("F_DOWN", F_DOWN);
        show("F_PI", F_PI);
        // The ConstantValue attributes, read through reflection.
        for (java.lang.reflect.Field f : FloatingConstants.class.getDeclaredFields()) {
            if (f.getType() == double.class)
                show("field " + f.getName(), f.getDouble(null));
            else
                show("field " + f.getName(), f.getFloat(null));
        }
    }
}
