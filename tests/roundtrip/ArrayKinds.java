// Every newarray element type, anewarray (also of an array class),
// multianewarray with full and partial dimensions, array checkcast,
// instanceof and clone.
public class ArrayKinds {
    static String show(Object o) {
        if (o instanceof boolean[]) return java.util.Arrays.toString((boolean[]) o);
        if (o instanceof char[]) return java.util.Arrays.toString((char[]) o);
        if (o instanceof float[]) return java.util.Arrays.toString((float[]) o);
        if (o instanceof double[]) return java.util.Arrays.toString((double[]) o);
        if (o instanceof byte[]) return java.util.Arrays.toString((byte[]) o);
        if (o instanceof short[]) return java.util.Arrays.toString((short[]) o);
        if (o instanceof int[]) return java.util.Arrays.toString((int[]) o);
        if (o instanceof long[]) return java.util.Arrays.toString((long[]) o);
        if (o instanceof Object[]) return java.util.Arrays.deepToString((Object[]) o);
        return "not an array";
    }

    public static void main(String[] args) {
        int n = args.length + 3;
        boolean[] z = new boolean[n];
        char[] c = new char[n];
        float[] f = new float[n];
        double[] d = new double[n];
        byte[] b = new byte[n];
        short[] s = new short[n];
        int[] i = new int[n];
        long[] l = new long[n];
        for (int k = 0; k < n; k++) {
            z[k] = k % 2 == 0;
            c[k] = (char) ('x' + k);
            f[k] = k + 0.5f;
            d[k] = k * 2.25;
            b[k] = (byte) (120 + k * 5);
            s[k] = (short) (-32768 + k);
            i[k] = k * k;
            l[k] = 1L << (k * 20);
        }
        Object[] all = {z, c, f, d, b, s, i, l};
        for (Object o : all)
            System.out.println(show(o));

        String[] words = new String[2];
        words[0] = "first";
        int[][] jagged = new int[n][];
        jagged[1] = new int[] {7, 8};
        int[][] grid = new int[2][3];
        grid[1][2] = 12;
        long[][][] cube = new long[2][2][2];
        cube[1][1][1] = -5L;
        String[][] names = new String[2][];
        names[0] = new String[] {"a", "b"};
        double[][][] partial = new double[1][2][];
        partial[0][1] = new double[] {0.5};
        Object[] objects = {words, jagged, grid, cube, names, partial};
        for (Object o : objects)
            System.out.println(show(o));

        int[] copy = i.clone();
        copy[0] = 99;
        Object o = copy;
        int[] back = (int[]) o;
        System.out.println("clone " + back[0] + " " + i[0] + " " + back.length
                + " " + (o instanceof long[]) + " " + (o instanceof int[]));
        Object[] covariant = names;
        System.out.println("covariant " + (covariant instanceof String[][]) + " "
                + ((String[][]) covariant)[0][1]);
        try {
            Object[] store = new Integer[1];
            store[0] = "wrong";
        } catch (ArrayStoreException e) {
            System.out.println("array store " + e.getMessage());
        }
        try {
            System.out.println(i[n]);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("out of bounds " + e.getMessage());
        }
    }
}
