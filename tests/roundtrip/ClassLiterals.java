// Class literals: ldc of Class constants naming a plain class, a nested
// class, arrays of primitives and arrays of objects in one and more
// dimensions.
public class ClassLiterals {
    static class Nested {
    }

    public static void main(String[] args) {
        Class<?>[] classes = {String.class, ClassLiterals.class, Nested.class,
                              java.util.Map.Entry.class, int[].class, long[][].class,
                              String[].class, Nested[][].class, Object[][][].class,
                              boolean[].class};
        for (Class<?> c : classes)
            System.out.println(c.getName() + " array=" + c.isArray());
    }
}
