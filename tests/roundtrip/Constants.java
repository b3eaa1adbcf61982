// Integer, long and double constants in every encoding (iconst, bipush,
// sipush, ldc, lconst, ldc2_w, dconst), and fields with a ConstantValue,
// read back through reflection since javac inlines their uses. Doubles and
// floats stay exactly representable in six decimals, as the listing writes
// them that way. Also the modifiers that share a bit with another word:
// volatile and transient fields, a varargs method, a synchronized method.
public class Constants {
    static final int MAX = 100000;
    static final int SMALL = -7;
    static final long BIG = 123456789012345L;
    static final long NEGATIVE = -9876543210L;
    static final int LOWEST_INT = Integer.MIN_VALUE;
    static final long LOWEST_LONG = Long.MIN_VALUE;
    static final String NAME = "const\tname \"quoted\"";
    static final double HALF = 2.5;
    static final float QUARTER = 0.25f;
    static int counter = 3;
    static volatile int ticks;
    transient long skipped = 4;

    final int instanceInt = -40000;
    final long instanceLong = 1L << 40;
    final String instanceText = "instance";

    static long mix(long a, int b, double c) {
        return a * b + (long) (c * 4);
    }

    static int sum(int... values) {
        int total = 0;
        for (int v : values)
            total += v;
        return total;
    }

    static synchronized int tick() {
        return ++ticks;
    }

    static String field(String name, Object target) throws Exception {
        return name + "=" + Class.forName("Constants").getDeclaredField(name).get(target);
    }

    public static void main(String[] args) throws Exception {
        int[] ints = {-1, 0, 1, 2, 3, 4, 5, 6, 100, -100, 127, -128, 128, -129,
                      1000, -30000, 32767, -32768, 32768, 100000, Integer.MIN_VALUE,
                      Integer.MAX_VALUE};
        for (int i : ints)
            System.out.println("int " + i);
        long[] longs = {0L, 1L, 2L, -1L, 100L, 4294967296L, -4294967297L,
                        Long.MIN_VALUE, Long.MAX_VALUE, BIG, NEGATIVE};
        for (long l : longs)
            System.out.println("long " + l);
        double[] doubles = {0.0, 1.0, 2.0, 2.5, -0.125, 1000000.0, 3.0, -42.0, HALF};
        for (double d : doubles)
            System.out.println("double " + d);
        System.out.println("float " + QUARTER + " " + (QUARTER * 2) + " " + 1.5f);
        System.out.println("mix " + mix(BIG, MAX, HALF) + " " + mix(-3L, SMALL, -0.125));
        System.out.println("counter " + (counter += 5));
        System.out.println("sum " + sum() + " " + sum(1, 2, 3) + " tick " + tick() + tick());
        Constants c = new Constants();
        for (String name : new String[] {"MAX", "SMALL", "BIG", "NEGATIVE", "LOWEST_INT",
                                         "LOWEST_LONG", "NAME", "HALF", "QUARTER",
                                         "counter", "ticks"})
            System.out.println(field(name, null));
        for (String name : new String[] {"instanceInt", "instanceLong", "instanceText", "skipped"})
            System.out.println(field(name, c));
    }
}
